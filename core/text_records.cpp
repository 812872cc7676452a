#include "core/text_records.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text_file.h"

namespace vx {

bool Text_File::Open(const std::string& path) { return Open_Within(path, File_Bounds{}) == User_Read::Ok; }

User_Read Text_File::Open_Within(const std::string& path, const File_Bounds& bounds) {
  pos_ = 0;
  const User_Read r = Read_User_File_Within(path, data_, bounds);
  if (r == User_Read::Ok) Decode_Text_File_In_Place(data_);
  return r;
}

void Text_File::Open_Text(std::string text) {
  data_ = std::move(text);
  pos_ = 0;
}

bool Text_File::Read_Line(std::string_view& line) {
  if (pos_ >= data_.size()) return false;
  const char* base = data_.data() + pos_;
  const void* nl = std::memchr(base, '\n', data_.size() - pos_);
  std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : data_.size() - pos_;
  pos_ += len + (nl ? 1 : 0);
  // CR LF, LF and CR CR LF all end a line alike: no CR stays in the text.
  while (len > 0 && base[len - 1] == '\r') --len;
  line = std::string_view(base, len);
  return true;
}

bool Text_File::Read_Non_Empty_Line(std::string_view& line) {
  while (Read_Line(line))
    if (!line.empty()) return true;
  return false;
}

Text_Stream::~Text_Stream() {
  if (hasher_) {
    hasher_->stop.store(true);
    hasher_->posted.fetch_add(1);
    hasher_->posted.notify_one();
    hasher_->thread.join();
  }
  if (fd_ >= 0) ::close(fd_);
}

void Text_Stream::Hash_Piece(std::string_view piece) {
  if (piece.empty()) return;
  if (!hasher_) {
    hash_.Add(piece);
    return;
  }
  Hash_Settle();
  hasher_->piece = piece;
  hasher_->posted.fetch_add(1);
  hasher_->posted.notify_one();
}

void Text_Stream::Hash_Settle() const {
  if (!hasher_) return;
  const std::uint32_t posted = hasher_->posted.load();
  for (std::uint32_t done = hasher_->done.load(); done != posted; done = hasher_->done.load())
    hasher_->done.wait(done);
}

bool Text_Stream::Open(const std::string& path, std::size_t max_line, std::uint64_t from) {
  fd_ = Open_User_File(path);
  if (fd_ < 0) return false;
  struct stat st;
  size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (from > 0) {
    if (from > size_ || ::lseek(fd_, static_cast<off_t>(from), SEEK_SET) < 0) return false;
    size_ -= from;
  }
  max_line_ = max_line;
  // A large file's hash costs the reader nothing: the pieces are hashed meanwhile.
  if (size_ >= Hash_Aside_From) {
    hasher_ = std::make_unique<Hasher>();
    hasher_->thread = std::thread([h = hasher_.get(), &hash = hash_] {
      for (std::uint32_t seen = 0;;) {
        h->posted.wait(seen);
        seen = h->posted.load();
        if (h->stop.load()) return;
        hash.Add(h->piece);
        h->done.store(seen);
        h->done.notify_one();
      }
    });
  }
  // What the file needs, up to a piece: a small file costs no megabyte to clear.
  buf_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(Piece, size_ + 1)));
  // The whole first piece, so that the header is judged on all of it.
  while (!eof_ && end_ < Piece)
    if (!Read_More()) return false;
  return true;
}

std::string_view Text_Stream::Head(std::size_t n, bool& whole) const {
  whole = eof_ && end_ <= n;
  return std::string_view(buf_.data(), std::min(n, end_));
}

bool Text_Stream::Read_More() {
  if (end_ == buf_.size()) {
    // The buffer may move.
    if (before_move_) before_move_();
    Hash_Settle();
    buf_.resize(buf_.size() + Piece);
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_ = true;
      return false;
    }
    if (n == 0) eof_ = true;
    Hash_Piece(std::string_view(buf_.data() + end_, static_cast<std::size_t>(n)));
    end_ += static_cast<std::size_t>(n);
    return true;
  }
}

void Text_Stream::Scan_Taken() {
  encoding_.Add(std::string_view(buf_.data() + scanned_, pos_ - scanned_));
  scanned_ = pos_;
}

const Text_Encoding_Scan& Text_Stream::Encoding() {
  Scan_Taken();
  return encoding_;
}

bool Text_Stream::Read_Line(std::string_view& line) {
  if (failed_) return false;
  std::size_t searched = pos_;
  for (;;) {
    const char* base = buf_.data() + pos_;
    const void* nl = std::memchr(buf_.data() + searched, '\n', end_ - searched);
    if (nl || (eof_ && pos_ < end_)) {
      std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : end_ - pos_;
      pos_ += len + (nl ? 1 : 0);
      last_cut_ = nl == nullptr;
      // The limit is the line's: its line end (CR LF, LF, CR CR LF) does not count.
      while (len > 0 && base[len - 1] == '\r') --len;
      if (len > max_line_) break;
      // A byte-order mark is no part of the first line.
      if (first_line_ && len >= 3 && std::memcmp(base, "\xEF\xBB\xBF", 3) == 0) {
        base += 3;
        len -= 3;
      }
      first_line_ = false;
      ++lines_;
      line = std::string_view(base, len);
      return true;
    }
    if (eof_) return false;
    // Past the limit only the CRs of a line end may wait for their line feed.
    if (end_ - pos_ > max_line_ &&
        (end_ - pos_ > 2 * max_line_ ||
         std::any_of(buf_.data() + pos_ + max_line_, buf_.data() + end_, [](char c) { return c != '\r'; })))
      break;
    // Keep the line begun, drop what was taken, and read on after it.
    Scan_Taken();
    // The bytes move.
    if (before_move_) before_move_();
    Hash_Settle();
    const std::size_t kept = end_ - pos_;
    dropped_ += pos_;
    std::memmove(buf_.data(), buf_.data() + pos_, kept);
    pos_ = scanned_ = 0;
    end_ = kept;
    searched = kept;
    if (!Read_More()) return false;
  }
  failed_ = too_long_ = true;
  return false;
}

namespace {

// Which of the 64 bytes from p are line feeds and which are CRs, one bit each; bytes at or
// past `end` are neither.
void Line_End_Masks(const char* p, const char* end, std::uint64_t& lf, std::uint64_t& cr) {
  lf = cr = 0;
#if defined(__SSE2__)
  if (end - p >= 64) {
    const __m128i v[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48))};
    // The 64 bits of the bytes equal to c.
    const auto bits = [&v](char c) {
      const __m128i cs = _mm_set1_epi8(c);
      const auto m = [&cs](__m128i x) {
        return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cs)))};
      };
      return m(v[0]) | m(v[1]) << 16 | m(v[2]) << 32 | m(v[3]) << 48;
    };
    lf = bits('\n');
    cr = bits('\r');
    return;
  }
#endif
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(64, end - p);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    lf |= std::uint64_t{p[i] == '\n'} << i;
    cr |= std::uint64_t{p[i] == '\r'} << i;
  }
}

}  // namespace

std::size_t Text_Stream::Take_Usual_Lines(std::size_t most) {
  if (failed_ || first_line_ || most == 0) return 0;
  const char* const base = buf_.data();
  // A line feed found before this ends a line within the limit: no line taken is too long.
  const char* const end = base + (end_ - pos_ > max_line_ ? pos_ + max_line_ : end_);
  std::size_t left = most;
  const char* taken_end = nullptr;  // past the last line feed taken
  std::uint64_t starts_in = 1;      // a line starts at the first byte
  for (const char* p = base + pos_; p < end && left > 0; p += 64) {
    std::uint64_t lf = 0, cr = 0;
    Line_End_Masks(p, end, lf, cr);
    const std::uint64_t starts = (lf << 1) | starts_in;
    starts_in = lf >> 63;
    // A line that starts with a line feed or a CR is empty or unusual: none from it on.
    const std::uint64_t odd = starts & (lf | cr);
    // The line feeds before it, one line each (a few to a block: no population count,
    // which not every processor has).
    for (std::uint64_t e = odd ? lf & ((odd & (~odd + 1)) - 1) : lf; e != 0 && left > 0; e &= e - 1, --left)
      taken_end = p + std::countr_zero(e) + 1;
    if (odd) break;
  }
  const std::size_t taken = most - left;
  if (taken == 0) return 0;
  pos_ = static_cast<std::size_t>(taken_end - base);
  lines_ += taken;
  last_cut_ = false;
  return taken;
}

bool Text_Stream::Read_Non_Empty_Line_Slow(std::string_view& line) {
  while (Read_Line(line))
    if (!line.empty()) return true;
  return false;
}

bool Line_Read_Next(Text_File& f) {
  std::string_view line;
  if (!f.Read_Non_Empty_Line(line)) return false;
  St.Line_Buf.assign(line);
  St.Line_Len = static_cast<int32_t>(line.size());
  St.Line_Pos = 5;
  return true;
}

bool Line_Read_Blank_Seps(Text_File& f) {
  std::string_view line;
  if (!f.Read_Line(line)) return false;
  St.Line_Buf.assign(line);
  St.Line_Len = static_cast<int32_t>(line.size());
  return true;
}

std::string_view Next_Field(std::string_view line, std::size_t& pos) {
  if (pos >= line.size()) return {};
  std::size_t p = pos;
  while (p < line.size() && line[p] == ' ') ++p;
  const std::size_t start = p;
  while (p < line.size() && line[p] != ' ') ++p;
  pos = p;
  return line.substr(start, p - start);
}

std::string_view Next_Quoted_Field(std::string_view line, std::size_t& pos) {
  if (pos >= line.size()) return {};
  const std::size_t open = line.find('"', pos);
  if (open == std::string_view::npos) {
    pos = line.size();
    return {};
  }
  const std::size_t close = std::min(line.find('"', open + 1), line.size());
  pos = close;
  return line.substr(open + 1, close - open - 1);
}

namespace {

// Line_Buf as far as Line_Len says, and Line_Pos as a 0-based position.
std::string_view Current_Line() {
  const std::size_t len = St.Line_Len < 0 ? 0 : static_cast<std::size_t>(St.Line_Len);
  return std::string_view(St.Line_Buf).substr(0, len);
}
std::size_t Current_Pos() { return St.Line_Pos < 1 ? 0 : static_cast<std::size_t>(St.Line_Pos - 1); }

}  // namespace

void Line_Next_Field() {
  const std::string_view line = Current_Line();
  std::size_t pos = Current_Pos();
  if (pos >= line.size()) {
    St.Field_Buf.clear();
    return;
  }
  St.Field_Buf.assign(Next_Field(line, pos));
  St.Line_Pos = static_cast<int32_t>(pos + 1);
}

void Line_Next_Quoted_Field() {
  const std::string_view line = Current_Line();
  std::size_t pos = Current_Pos();
  if (pos >= line.size()) {
    St.Field_Buf.clear();
    return;
  }
  St.Field_Buf.assign(Next_Quoted_Field(line, pos));
  St.Line_Pos = static_cast<int32_t>(pos + 1);
}

}  // namespace vx
