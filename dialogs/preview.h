#pragma once
// Previews of the record dialogs: a texture converted by Texture_To_Bmp24 into a temporary
// 24-bit bitmap and loaded into a picture box.
#include <string>

class QImage;

namespace vx {

class Picture_Box;

// Deletes the temporary preview file when it exists.
void Preview_File_Remove(const std::string& path);
// Converts texture `src` into `tmp` (Tmp_Preview_File) and loads it. false, with `img`
// untouched, when the file is missing or does not convert or load; `description` receives
// the converter's text on success.
bool Preview_Convert(const std::string& src, const std::string& tmp, QImage& img, std::string* description = nullptr);
// The picture takes the image at its own size from its top-left corner; an image larger
// than the picture is shrunk to fit it whole, keeping its proportions.
void Preview_Show(Picture_Box* pic, const QImage& img);
void Preview_Clear(Picture_Box* pic);
// Converts and shows in each picture given (nullptr skipped); clears them on failure.
bool Preview_Texture(const std::string& src, const std::string& tmp, Picture_Box* a, Picture_Box* b = nullptr);

}  // namespace vx
