#pragma once

#include <cstddef>
#include <string>

namespace vx {

// Profile (INI) files read and written as the Windows profile functions do.

// Value of `key` in `section` of `file`: names compared without regard to ASCII case,
// the value trimmed of blanks and tabs and stripped of one pair of matching quotes.
// `def` when the file, section or key is missing. The result is cut to buf_size - 1
// characters, like the caller's buffer on Windows; buf_size 0 means no cut.
std::string Profile_Get(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& def, std::size_t buf_size);

// Sets `key` in `section` to `value`, creating the file or the section when missing.
// An existing key is replaced on its own line; every other line stays as it was.
// The file is replaced atomically; false when it cannot be written.
bool Profile_Set(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);

} // namespace vx
