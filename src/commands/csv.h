#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace odovant {

// Where bytes come from: a file, standard input, a text in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into `into`; 0 at the end. A failure raises FileError.
  virtual std::size_t Read(char* into, std::size_t size) = 0;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  std::size_t Read(char* into, std::size_t size) override;

 private:
  std::string_view text_;
};

// Whether a field must be quoted: it holds a comma, a quote or a line end,
// or begins or ends with a blank.
bool NeedsQuotes(std::string_view text);

// Appends one field of a row: quoted (RFC 4180) when it holds a comma, a
// quote or a line end, or begins or ends with a blank, so that readers that
// trim fields keep the blanks too.
void AppendCsvField(std::string_view text, std::string& out);

// The problem of a field with text after its closing quote ("abc"d), which
// some exports write in their header lines: the field then holds the text
// inside the quotes and what follows them (abcd).
inline constexpr std::string_view kTextAfterQuote = "text after the closing quote of a field";

// One row of a CSV file. Its fields point into the reader's buffer: they
// hold until the reader's next row.
class CsvRow {
 public:
  long long Line() const { return line_; }
  // The fields read (at most CsvReader::kMaxFields are kept).
  std::size_t Size() const { return size_; }
  std::string_view Field(std::size_t i) const { return fields_[i]; }
  // All the fields the row has, kept or not.
  std::size_t FieldCount() const { return fieldCount_; }
  // A problem that stops the row being read as fields (a broken quote, a
  // row too long); empty when there is none.
  const std::string& Problem() const { return problem_; }
  // The field the problem lies in (a broken quote), or kWholeRow.
  static constexpr std::size_t kWholeRow = static_cast<std::size_t>(-1);
  std::size_t ProblemField() const { return problemField_; }
  // Every byte of the row's fields is printable ASCII (0x20 to 0x7E). Known
  // for the usual row, read at once; false says nothing.
  bool Printable() const { return printable_; }

 private:
  friend class CsvReader;
  long long line_ = 0;
  std::vector<std::string_view> fields_;  // grown, never shrunk: reused row after row
  std::size_t size_ = 0;
  std::size_t fieldCount_ = 0;
  std::string problem_;
  std::size_t problemField_ = kWholeRow;
  bool printable_ = false;
};

// Reads CSV rows (RFC 4180) a buffer at a time: fields separated by the
// delimiter, quoted fields with doubled quotes and line ends inside them,
// rows ended by LF, CRLF or CR. A UTF-8 byte order mark at the start is
// skipped, and so are empty lines and lines of blanks alone. Bytes are
// passed on as they are; whether they are UTF-8 is for the caller to say,
// field by field.
class CsvReader {
 public:
  static constexpr std::size_t kMaxRowBytes = 1 << 20;
  static constexpr std::size_t kMaxFields = 256;

  CsvReader(ByteSource& source, char delimiter);
  // The next row; false at the end of the input.
  bool Next(CsvRow& row);

 private:
  // More bytes into the buffer, the row read so far kept at its front;
  // false at the end.
  bool Fill();
  int Peek();  // the next byte, or -1 at the end
  void Skip() { ++pos_; }
  // Marks the delimiters, quotes and line ends of the buffer, a bit a byte,
  // and, apart, the bytes that are not printable ASCII (line ends too: the
  // usual row has its only one at its end, which is not looked at).
  void MarkAll();
  // The bytes from pos_ before the next mark (inQuotes: the next quote or
  // line end), up to the end of the buffer.
  std::size_t PlainRun(bool inQuotes) const;
  // The row at pos_ read at once, where it lies whole in the buffer and has
  // no doubled quote, no line end inside quotes and no stray quote (the
  // usual row); false, nothing read, otherwise.
  bool QuickRow(CsvRow& row, bool& quotedAny);
  // No byte from `from` up to `to` is marked odd.
  bool Printable(std::size_t from, std::size_t to) const;
  void EndLine(int c);  // counts a line end; takes the LF of a CRLF
  // Takes n bytes of the field from the buffer at pos_ (n more of what it
  // holds), or the one byte `c` (a quote or line end read otherwise).
  void Take(CsvRow& row, std::size_t n);
  std::size_t Counted(CsvRow& row, std::size_t n);  // how many of n more bytes the row keeps
  void Put(CsvRow& row, char c);
  // The row's first problem; inField: it lies in the field being read.
  void SetProblem(CsvRow& row, std::string_view problem, bool inField = true);

  ByteSource& source_;
  char delimiter_;
  std::vector<char> buffer_;
  std::vector<std::uint64_t> marks_;  // bit i of word w: buffer_[64 * w + i] is marked
  std::vector<std::uint64_t> odd_;    // the same for the bytes that are not printable
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  long long line_ = 1;
  std::size_t rowBytes_ = 0;
  // The row is read in place: its fields are gathered from rowStart_ on,
  // kept_ where the next byte of a field goes (never after pos_: a doubled
  // quote or a dropped byte leaves a gap that later bytes close up).
  std::size_t rowStart_ = 0;
  std::size_t kept_ = 0;
  bool keeping_ = false;  // the field being read is gathered
  struct Span {
    std::size_t at, size;  // from rowStart_
  };
  std::vector<Span> spans_;
};

}  // namespace odovant
