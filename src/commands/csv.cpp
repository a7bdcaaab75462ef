#include "commands/csv.h"

#include <algorithm>
#include <cstring>

namespace odovant {

std::size_t StringSource::Read(char* into, std::size_t size) {
  const std::size_t n = std::min(size, text_.size());
  std::memcpy(into, text_.data(), n);
  text_.remove_prefix(n);
  return n;
}

void AppendCsvField(std::string_view text, std::string& out) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (std::size_t i = 0; i < text.size() && !quote; ++i) {
    const char c = text[i];
    quote = c == ',' || c == '"' || c == '\n' || c == '\r';
  }
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

CsvReader::CsvReader(ByteSource& source, char delimiter)
    : source_(source), delimiter_(delimiter), buffer_(64 * 1024) {
  for (const char c : {delimiter, '"', '\r', '\n'}) special_[static_cast<unsigned char>(c)] = true;
  // A byte order mark is no part of the first field.
  while (end_ < 3 && Fill()) {
  }
  if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

bool CsvReader::Fill() {
  if (atEnd_) return false;
  if (pos_ > 0) {
    // Keep what is not used yet at the front.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  const std::size_t n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (n == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += n;
  return true;
}

int CsvReader::Peek() {
  if (pos_ == end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

void CsvReader::EndLine(int c) {
  ++line_;
  if (c == '\r' && Peek() == '\n') Skip();
}

void CsvReader::Append(CsvRow& row, std::string& field, const char* from, std::size_t n) {
  if (rowBytes_ + n > kMaxRowBytes) {
    SetProblem(row, "the row is longer than 1 MiB");
    n = kMaxRowBytes > rowBytes_ ? kMaxRowBytes - rowBytes_ : 0;
  }
  rowBytes_ += n;
  field.append(from, n);
}

void CsvReader::SetProblem(CsvRow& row, std::string_view problem) {
  if (row.problem_.empty()) row.problem_ = problem;
}

bool CsvReader::Next(CsvRow& row) {
  for (;;) {
    // Empty lines are skipped.
    int c = Peek();
    while (c == '\r' || c == '\n') {
      Skip();
      EndLine(c);
      c = Peek();
    }
    if (c < 0) return false;

    row.line_ = line_;
    row.size_ = 0;
    row.fieldCount_ = 0;
    row.problem_.clear();
    rowBytes_ = 0;
    bool quotedAny = false;
    std::string scratch;  // fields past the ones kept

    for (;;) {
      std::string& field = row.size_ < kMaxFields
                               ? (row.size_ < row.fields_.size() ? row.fields_[row.size_]
                                                                 : row.fields_.emplace_back())
                               : scratch;
      field.clear();
      if (row.size_ < kMaxFields) ++row.size_;
      ++row.fieldCount_;

      if (Peek() == '"') {
        quotedAny = true;
        Skip();
        for (;;) {
          c = Peek();
          if (c < 0) {
            SetProblem(row, "a quoted field is not closed");
            break;
          }
          // Copy up to the next quote or line end in one go.
          const char* from = buffer_.data() + pos_;
          std::size_t n = 0;
          while (pos_ + n < end_ && from[n] != '"' && from[n] != '\n' && from[n] != '\r') ++n;
          if (n > 0) {
            Append(row, field, from, n);
            pos_ += n;
            continue;
          }
          Skip();
          if (c == '"') {
            if (Peek() == '"') {
              Skip();
              Append(row, field, "\"", 1);
              continue;
            }
            break;  // the closing quote
          }
          // A line end inside the quotes belongs to the field.
          const char end = static_cast<char>(c);
          Append(row, field, &end, 1);
          if (c == '\r' && Peek() == '\n') {
            Append(row, field, "\n", 1);
          }
          EndLine(c);
        }
        c = Peek();
        if (c >= 0 && c != delimiter_ && c != '\r' && c != '\n') {
          SetProblem(row, "text after the closing quote of a field");
        }
      }
      // An unquoted field, or what follows a broken quoted one.
      for (;;) {
        if (pos_ == end_ && !Fill()) break;
        const char* from = buffer_.data() + pos_;
        std::size_t n = 0;
        while (pos_ + n < end_ && !special_[static_cast<unsigned char>(from[n])]) ++n;
        if (n > 0) {
          Append(row, field, from, n);
          pos_ += n;
          continue;
        }
        if (from[0] != '"') break;
        SetProblem(row, "a quote inside a field that does not start with one");
        Append(row, field, from, 1);
        Skip();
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

    // A line of blanks alone is an empty line too.
    if (row.fieldCount_ == 1 && !quotedAny && row.problem_.empty() &&
        row.fields_[0].find_first_not_of(" \t") == std::string::npos) {
      continue;
    }
    return true;
  }
}

}  // namespace odovant
