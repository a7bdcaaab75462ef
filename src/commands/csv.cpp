#include "commands/csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace odovant {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// High bits where a byte of the word is c: the word xor-ed with c has a
// zero byte there, which the subtraction finds. Bytes above a match may be
// marked too, but the lowest mark is exact.
std::uint64_t Marks(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (static_cast<unsigned char>(c) * kOnes);
  return (x - kOnes) & ~x & kHighs;
}

// The bytes at the start of text[0..n) before the first of a, b, c and d,
// eight at a time.
std::size_t Before(const char* text, std::size_t n, char a, char b, char c, char d) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time where the processor has the instructions.
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  const __m128i vd = _mm_set1_epi8(d);
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, vc), _mm_cmpeq_epi8(bytes, vd)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + i, 8);
    const std::uint64_t marks = Marks(word, a) | Marks(word, b) | Marks(word, c) | Marks(word, d);
    if (marks != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      }
      break;
    }
  }
  while (i < n && text[i] != a && text[i] != b && text[i] != c && text[i] != d) ++i;
  return i;
}

}  // namespace

std::size_t StringSource::Read(char* into, std::size_t size) {
  const std::size_t n = std::min(size, text_.size());
  std::memcpy(into, text_.data(), n);
  text_.remove_prefix(n);
  return n;
}

bool NeedsQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  return Before(text.data(), text.size(), ',', '"', '\n', '\r') < text.size();
}

void AppendCsvField(std::string_view text, std::string& out) {
  if (!NeedsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  // Runs up to each quote go in whole; a quote is doubled.
  for (;;) {
    const std::size_t quoteAt = text.find('"');
    if (quoteAt == std::string_view::npos) break;
    out.append(text.data(), quoteAt + 1);
    out += '"';
    text.remove_prefix(quoteAt + 1);
  }
  out += text;
  out += '"';
}

CsvReader::CsvReader(ByteSource& source, char delimiter)
    : source_(source),
      delimiter_(delimiter),
      buffer_(64 * 1024),
      marks_(buffer_.size() / 64 + 1),
      odd_(marks_.size()) {
  // A byte order mark is no part of the first field.
  while (end_ < 3 && Fill()) {
  }
  if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

bool CsvReader::Fill() {
  if (atEnd_) return false;
  // The row read so far to the front, what is not read yet after it.
  const std::size_t kept = kept_ - rowStart_;
  const std::size_t unread = end_ - pos_;
  if (rowStart_ > 0) std::memmove(buffer_.data(), buffer_.data() + rowStart_, kept);
  if (pos_ != kept) std::memmove(buffer_.data() + kept, buffer_.data() + pos_, unread);
  rowStart_ = 0;
  kept_ = kept;
  pos_ = kept;
  end_ = kept + unread;
  // A long row grows the buffer (a row keeps at most kMaxRowBytes of its
  // fields, and a few bytes a field between them).
  constexpr std::size_t kRead = 64 * 1024;
  if (buffer_.size() - end_ < kRead / 2) {
    buffer_.resize(end_ + kRead);
    marks_.resize(buffer_.size() / 64 + 1);
    odd_.resize(marks_.size());
  }
  const std::size_t n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (n == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += n;
  MarkAll();
  return true;
}

void CsvReader::MarkAll() {
  const char* text = buffer_.data();
  const std::size_t words = (end_ + 63) / 64;
  // What lies before pos_ is read already.
  for (std::size_t w = pos_ / 64; w < words; ++w) {
    const std::size_t at = w * 64;
    std::uint64_t bits = 0;
    std::uint64_t odd = 0;
    if (at + 64 <= end_) {
#if defined(__SSE2__)
      const __m128i delimiter = _mm_set1_epi8(delimiter_);
      const __m128i quote = _mm_set1_epi8('"');
      const __m128i cr = _mm_set1_epi8('\r');
      const __m128i lf = _mm_set1_epi8('\n');
      const __m128i one = _mm_set1_epi8(1);
      const __m128i printableFrom = _mm_set1_epi8(0x21);
      for (int part = 0; part < 4; ++part) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16 * part));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, delimiter), _mm_cmpeq_epi8(bytes, quote)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        // One up, as signed bytes: 0x20 to 0x7E become 0x21 to 0x7F, every
        // other byte falls below 0x21 (0x7F to 0xFE turn negative, 0xFF
        // turns 0).
        const __m128i unprintable = _mm_cmplt_epi8(_mm_add_epi8(bytes, one), printableFrom);
        bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(hits))} << (16 * part);
        odd |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(unprintable))} << (16 * part);
      }
      marks_[w] = bits;
      odd_[w] = odd;
      continue;
#endif
    }
    const std::size_t last = std::min<std::size_t>(64, end_ - at);
    for (std::size_t i = 0; i < last; ++i) {
      const char c = text[at + i];
      if (c == delimiter_ || c == '"' || c == '\r' || c == '\n') bits |= std::uint64_t{1} << i;
      if (c < ' ' || c > '~') odd |= std::uint64_t{1} << i;
    }
    marks_[w] = bits;
    odd_[w] = odd;
  }
}

std::size_t CsvReader::PlainRun(bool inQuotes) const {
  if (pos_ >= end_) return 0;
  std::size_t w = pos_ / 64;
  std::uint64_t bits = marks_[w] & (~std::uint64_t{0} << (pos_ % 64));
  const std::size_t words = (end_ + 63) / 64;
  for (;;) {
    while (bits != 0) {
      const std::size_t at = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (!inQuotes || buffer_[at] != delimiter_) return at - pos_;
      bits &= bits - 1;
    }
    if (++w >= words) return end_ - pos_;
    bits = marks_[w];
  }
}

int CsvReader::Peek() {
  if (pos_ == end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

void CsvReader::EndLine(int c) {
  ++line_;
  if (c == '\r' && Peek() == '\n') Skip();
}

// How many of n more bytes of a row it keeps: a row keeps at most
// kMaxRowBytes, and says so.
std::size_t CsvReader::Counted(CsvRow& row, std::size_t n) {
  if (rowBytes_ + n > kMaxRowBytes) {
    SetProblem(row, "the row is longer than 1 MiB", false);
    n = kMaxRowBytes > rowBytes_ ? kMaxRowBytes - rowBytes_ : 0;
  }
  rowBytes_ += n;
  return n;
}

void CsvReader::Take(CsvRow& row, std::size_t n) {
  const std::size_t keep = Counted(row, n);
  if (keeping_ && keep > 0) {
    if (kept_ != pos_) std::memmove(buffer_.data() + kept_, buffer_.data() + pos_, keep);
    kept_ += keep;
  }
  pos_ += n;
}

void CsvReader::Put(CsvRow& row, char c) {
  if (Counted(row, 1) > 0 && keeping_) buffer_[kept_++] = c;
}

void CsvReader::SetProblem(CsvRow& row, std::string_view problem, bool inField) {
  if (!row.problem_.empty()) return;
  row.problem_ = problem;
  row.problemField_ = inField ? row.fieldCount_ - 1 : CsvRow::kWholeRow;
}

bool CsvReader::Printable(std::size_t from, std::size_t to) const {
  std::uint64_t odd = 0;
  for (std::size_t w = from / 64; w * 64 < to; ++w) {
    std::uint64_t bits = odd_[w];
    if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
    if ((w + 1) * 64 > to) bits &= (std::uint64_t{1} << (to % 64)) - 1;
    odd |= bits;
  }
  return odd == 0;
}

bool CsvReader::QuickRow(CsvRow& row, bool& quotedAny) {
  const char* text = buffer_.data();
  const std::size_t words = (end_ + 63) / 64;
  std::size_t w = pos_ / 64;
  std::uint64_t bits = marks_[w] & (~std::uint64_t{0} << (pos_ % 64));
  // The next mark, or end_.
  const auto next = [&]() -> std::size_t {
    while (bits == 0) {
      if (++w >= words) return end_;
      bits = marks_[w];
    }
    const std::size_t at = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    bits &= bits - 1;
    return at;
  };
  const std::size_t first = pos_;
  std::size_t start = pos_;
  std::size_t fields = 0;
  std::size_t bytes = 0;
  bool quoted = false;
  for (;;) {
    if (fields == kMaxFields) return false;
    std::size_t at = next();
    std::size_t from = start;
    std::size_t to = at;
    if (at == start && at < end_ && text[at] == '"') {
      quoted = true;
      std::size_t close = next();
      while (close < end_ && text[close] == delimiter_) close = next();
      // A line end inside the quotes, or not all of the field here.
      if (close + 1 >= end_ || text[close] != '"') return false;
      from = start + 1;
      to = close;
      at = next();
      // A doubled quote, or text after the closing quote.
      if (at != close + 1 || text[at] == '"') return false;
    } else if (at >= end_ || text[at] == '"') {
      return false;
    }
    bytes += to - from;
    if (bytes > kMaxRowBytes) return false;
    // The buffer stays as it is until the next row: the field points into it.
    if (fields >= row.fields_.size()) row.fields_.resize(fields + 1);
    row.fields_[fields++] = std::string_view(text + from, to - from);
    if (text[at] == delimiter_) {
      start = at + 1;
      continue;
    }
    // The line end: a CR is read only with what follows it.
    std::size_t after = at + 1;
    if (text[at] == '\r') {
      if (after >= end_) return false;
      if (text[after] == '\n') ++after;
    }
    pos_ = after;
    ++line_;
    row.size_ = fields;
    row.fieldCount_ = fields;
    row.printable_ = Printable(first, at);
    quotedAny = quoted;
    return true;
  }
}

bool CsvReader::Next(CsvRow& row) {
  // The last row's bytes are no longer needed.
  rowStart_ = pos_;
  kept_ = pos_;
  for (;;) {
    // Empty lines are skipped.
    int c = Peek();
    while (c == '\r' || c == '\n') {
      Skip();
      EndLine(c);
      c = Peek();
    }
    if (c < 0) return false;

    rowStart_ = pos_;
    kept_ = pos_;
    row.line_ = line_;
    row.size_ = 0;
    row.fieldCount_ = 0;
    row.problem_.clear();
    row.problemField_ = CsvRow::kWholeRow;
    row.printable_ = false;
    rowBytes_ = 0;
    bool quotedAny = false;

    // The usual row at once; the others field by field.
    const bool quick = QuickRow(row, quotedAny);
    while (!quick) {
      // A field is gathered where it starts, unless it is one past those
      // kept or the row is past its length.
      keeping_ = row.size_ < kMaxFields && rowBytes_ < kMaxRowBytes;
      if (keeping_) kept_ = pos_;
      std::size_t at = kept_ - rowStart_;
      const bool kept = row.size_ < kMaxFields;
      if (kept) ++row.size_;
      ++row.fieldCount_;

      if (Peek() == '"') {
        quotedAny = true;
        Skip();
        if (keeping_) kept_ = pos_;
        at = kept_ - rowStart_;
        for (;;) {
          c = Peek();
          if (c < 0) {
            SetProblem(row, "a quoted field is not closed");
            break;
          }
          // Up to the next quote or line end in one go.
          const std::size_t n = PlainRun(true);
          if (n > 0) {
            Take(row, n);
            continue;
          }
          Skip();
          if (c == '"') {
            if (Peek() == '"') {
              Skip();
              Put(row, '"');
              continue;
            }
            break;  // the closing quote
          }
          // A line end inside the quotes belongs to the field.
          Put(row, static_cast<char>(c));
          if (c == '\r' && Peek() == '\n') {
            Skip();
            Put(row, '\n');
            ++line_;
          } else {
            EndLine(c);
          }
        }
        c = Peek();
        if (c >= 0 && c != delimiter_ && c != '\r' && c != '\n') {
          SetProblem(row, kTextAfterQuote);
        }
      }
      // An unquoted field, or what follows a broken quoted one.
      for (;;) {
        if (pos_ == end_ && !Fill()) break;
        const std::size_t n = PlainRun(false);
        if (n > 0) {
          Take(row, n);
          continue;
        }
        if (buffer_[pos_] != '"') break;
        SetProblem(row, "a quote inside a field that does not start with one");
        Take(row, 1);
      }
      if (kept) {
        if (row.size_ > spans_.size()) spans_.resize(row.size_);
        // A field that keeps nothing may start anywhere.
        const std::size_t from = keeping_ ? at : 0;
        spans_[row.size_ - 1] = {from, keeping_ ? kept_ - rowStart_ - at : 0};
      }

      c = Peek();
      if (c == delimiter_) {
        Skip();
        continue;
      }
      if (c == '\r' || c == '\n') {
        Skip();
        EndLine(c);
      }
      break;
    }

    if (row.fields_.size() < row.size_) row.fields_.resize(row.size_);
    for (std::size_t i = 0; !quick && i < row.size_; ++i) {
      row.fields_[i] = std::string_view(buffer_.data() + rowStart_ + spans_[i].at, spans_[i].size);
    }
    // A line of blanks alone is an empty line too.
    if (row.fieldCount_ == 1 && !quotedAny && row.problem_.empty() &&
        row.fields_[0].find_first_not_of(" \t") == std::string_view::npos) {
      continue;
    }
    return true;
  }
}

}  // namespace odovant
