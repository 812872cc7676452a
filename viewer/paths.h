#pragma once
// The viewer's own file-name check and path splitting; it links nothing of Vexmoria.
#include <cstdint>
#include <string>

namespace tekvue {

// 1 when Name (no folder) is a plain file name with a 1 to 3 character extension,
// checked case-blind against the viewer's character set (accented letters allowed); else 0.
int16_t File_Name_Valid_Lower(const std::string& Name);

// Whether the path's file name is refused only for having no extension (no dot, or a dot
// that ends it): a name File_Name_Valid_Lower would take with one.
bool Name_Lacks_Extension(const std::string& FullPath);

// Cuts FullPath (blanks around it ignored) at its last '/'. ErrFlag 1, outputs untouched,
// for an empty path, a path ending in '/', or a name File_Name_Valid_Lower refuses.
// A file directly below the root gives the folder "/".
void Path_Split(const std::string& FullPath, std::string& Folder, std::string& FileName, uint8_t& ErrFlag);

// Splits at the first '.'; Ext is upper case, "" without a dot or for a final dot.
void File_Ext_Split(const std::string& FileName, std::string& BaseName, std::string& Ext);

// Folder & "/" & Name, without doubling the '/' of a root folder.
std::string Folder_File_Join(const std::string& Folder, const std::string& Name);

}  // namespace tekvue
