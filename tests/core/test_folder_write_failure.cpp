// Why nothing can be written to a folder, told from what is in its place and the error of
// the write. The errors a user without the right gets (EACCES, EROFS) are given directly:
// run as root, these tests cannot take that right away.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/file_format.h"
#include "core/state.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(Folder_Write_Failure, NamesTheFolderAndWhyInTheChosenLanguage) {
  test::Temp_App_Dir app;
  const std::string dir = app.File("Temp");
  fs::create_directories(dir);
  const std::string file = app.File("fichier");
  std::ofstream(file) << "x";
  const std::string dangling = app.File("lien");
  fs::create_directory_symlink(app.File("nulle part"), dangling);
  const struct {
    std::string folder;
    int err;
    const char *fr, *us;
  } cases[] = {
      {dir, EACCES, "accès refusé", "access denied"},
      {dir, EROFS, "le support est en lecture seule", "the medium is read-only"},
      {dir, ENOSPC, "le disque est plein", "the disk is full"},
      {dir, 0, "l'écriture a échoué", "the write failed"},
      {file, ENOTDIR, "un fichier porte le nom de ce dossier", "a file has this folder's name"},
      {dangling, ENOENT, "le lien ne mène à aucun dossier", "the link leads to no folder"},
  };
  for (const auto& c : cases) {
    for (const char* language : {"FR", "US"}) {
      St.Language = language;
      EXPECT_EQ(Folder_Write_Failure_Text(c.folder, c.err),
                c.folder + "\r\n" + (St.Language == "US" ? c.us : c.fr));
    }
  }
  EXPECT_FALSE(fs::exists(app.File("nulle part"))) << "a dangling link is not followed";
  // A missing folder is said so by the attempt to make it: here its parent is a file.
  St.Language = "FR";
  EXPECT_EQ(Folder_Write_Failure_Text(file + "/Temp", ENOENT), file + "/Temp\r\nle dossier n'existe pas");
}

}  // namespace
}  // namespace vx
