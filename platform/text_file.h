#pragma once
// The format's text files (projects, presets, catalogues, generated sources and scripts)
// are Windows-1252 on disk; inside, text is UTF-8. These are the one reading and the one
// writing conversion at that boundary.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// UTF-8 to Windows-1252. Empty when a character has no Windows-1252 byte (or the input is
// not valid UTF-8); `bad_char` then holds the offending UTF-8 sequence.
std::optional<std::string> Utf8_To_Cp1252(std::string_view utf8, std::string* bad_char = nullptr);

// Windows-1252 to UTF-8. The five bytes Windows-1252 leaves undefined map to the C1
// control characters of the same value, so every byte sequence converts and converts back.
std::string Cp1252_To_Utf8(std::string_view bytes);

// True when the bytes are valid UTF-8 as a whole and hold at least one non-ASCII byte.
bool Is_Utf8_With_Non_Ascii(std::string_view bytes);

// Length of the valid UTF-8 sequence starting at `i` (1 for ASCII); 0 when none starts
// there (a malformed or cut-short sequence, an overlong form, a surrogate, past U+10FFFF).
std::size_t Utf8_Sequence_Length(std::string_view s, std::size_t i);

// A format file's bytes as UTF-8 text. A file that starts with the UTF-8 byte-order mark is
// UTF-8 (the mark dropped; a byte that starts no valid sequence is taken as Windows-1252).
// A file that is valid UTF-8 as a whole, holds a non-ASCII byte and decodes only to
// characters Windows-1252 has is UTF-8 (earlier builds and Linux editors wrote such files).
// Any other is Windows-1252, so that a save gives back its bytes unchanged.
std::string Decode_Text_File_Bytes(std::string_view bytes);
// The same in place: ASCII and such UTF-8 are left as they are, without a copy.
void Decode_Text_File_In_Place(std::string& bytes);

// The rule of Decode_Text_File_Bytes decided a piece at a time, for a reader that stops
// before the end of its file: the pieces are the file's bytes from its start, each ending at
// a line end (so that no character is cut), as far as the reader has taken them.
class Text_Encoding_Scan {
 public:
  void Add(std::string_view bytes);
  // One text taken from those bytes, as UTF-8: as the whole of them would decode it.
  void Decode(std::string& text) const;
  // True when every text decodes to itself (ASCII, or UTF-8 by the rule).
  bool Unchanged() const { return !bom_ && (!high_ || utf8_); }
  friend bool operator==(const Text_Encoding_Scan&, const Text_Encoding_Scan&) = default;

 private:
  bool started_ = false, bom_ = false, high_ = false, utf8_ = true;
};

// A settings file's bytes as UTF-8 text: as above, except that valid UTF-8 is UTF-8 whatever
// its characters (the settings writer stores a path in another script so).
std::string Decode_Settings_Bytes(std::string_view bytes);

// Converts `utf8_text` to Windows-1252 and writes it atomically (Write_File_Atomic).
// A character Windows-1252 cannot hold refuses the write before anything is touched:
// false, `bad_char` holds it and `error` says so.
bool Write_Text_File(const std::string& path, std::string_view utf8_text, std::string* error,
                     std::string* bad_char = nullptr);

// Write_Text_File with the text made piece by piece (each piece whole characters): each
// is converted and written as it comes. A character Windows-1252 lacks abandons the save.
bool Write_Text_File_Pieces(const std::string& path,
                            const std::function<bool(const std::function<bool(std::string_view)>&)>& produce,
                            std::string* error, std::string* bad_char);

// The same conversion, written with Write_Scratch_File: for a tool's working input.
bool Write_Scratch_Text_File(const std::string& path, std::string_view utf8_text, std::string* error);

// Reads a whole text file and returns it as UTF-8 (Decode_Text_File_Bytes); empty when
// it cannot be read, with `error` saying why. A file larger than max_size (what its format
// can hold) is refused before it is read.
std::optional<std::string> Read_Text_File(const std::string& path, std::string* error,
                                          std::uint64_t max_size = UINT64_MAX);

}  // namespace vx
