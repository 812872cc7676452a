#pragma once
// The project file (.LWM): the writer always writes version 4.0; the reader takes every
// version up to 4.0.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "platform/atomic_file.h"

namespace vx {

struct T_Project_Params;

// Writes the open project (Mode 1: Save As to Path; else to Project_File). The text goes to a
// temporary file as it is built and replaces the old file only once complete. A plain save
// over a file that another program changed since this one read or wrote it asks first
// (message 275). A Save As onto the open file under any spelling is refused (message 14).
// true when the file was written; false when nothing was written (no open project, Save As
// onto the open file, paths the copy would lose and the user stopped, a text that the
// format cannot hold, a broken point chain, a write error, the replacing refused), after
// the message if any.
bool Project_Save(int16_t Mode, const std::string& Path);
// A mark of what the open project holds, as a save writes it, the save's date, the file's
// name and its origin aside: the same mark, nothing to save. None when it cannot be written.
std::optional<std::uint64_t> Project_Content_Mark();
// The same on the calling thread, for a job's work.
std::optional<std::uint64_t> Project_Content_Mark_Here();
// The mark of the project as this program last read or saved it; none for a project never
// on disk (a new one) or one that was not read whole.
std::optional<std::uint64_t>& Project_Saved_Mark();
// Whether the user changed something since the project was read or saved here.
bool Project_Changed_Since_Saved();
// What a save's frame says while another program's save holds the file's lock.
std::string Save_Waiting_Text();

// The project file as this program last read or wrote it: a plain save asks before replacing
// a file that another program changed since. A new project's file does not exist yet.
File_Stamp& Project_File_Stamp();

// Finds the first path the project file `target` would have to hold (records 0018 to 0031,
// the textures of objects, LOD areas and placed textures, in the form written there:
// Project_Path_Texts) with a character Windows-1252 has not: true with the field's name (in
// the chosen language) and that text. Project_Save refuses such a project with message 240
// before writing anything.
bool Project_Path_Not_Storable(const std::string& target, std::string& where, std::string& path);

// The paths of the open project that would name nothing from the file `target` as a Save As
// writes them there (a map or texture that does not exist, an output or a folder whose
// folder does not), each as "field: text written", when they name something now or were
// read relative to a folder that is gone. A Save As shows them (message 45) before writing, and writes
// nothing unless the user goes on.
std::vector<std::string> Project_Paths_Lost(const std::string& target);

// The whole file text Project_Save writes for `target` (origin: the project a Save As comes
// from, empty for a plain save) with `save_date` in the header. false (nothing usable in
// text) when the data cannot be stored; `problem` then says which text or object.
bool Project_File_Text(const std::string& target, const std::string& origin, std::time_t save_date,
                       std::string& text, std::string& problem);

// Reads a project file into a fresh project and puts it in place of the open one only when
// the whole file was read. Project_Read_Failed := 1 (after a numbered message) otherwise,
// and nothing of the project changes.
void Project_Read(const std::string& Path);

// The same read in two steps, so that the file can be read off the window's thread.
// Project_Load reads the file at Path into a project apart from the state block, touching
// neither it nor any window: it may run on any thread. `params` are the parameters the file's
// records replace (the state block's, copied by the caller). `go_on` is told how far the read
// has come (bytes done of total) after each object; false stops the read, and nothing of it is
// kept. Project_Load_Finish then does on the window's thread what Project_Read does after its
// read: the numbered message of a failed read, or the project put in place of the open one.
struct Project_Load_Result;
struct Project_Load_Deleter {
  void operator()(Project_Load_Result* r) const;
};
using Project_Load_Ptr = std::unique_ptr<Project_Load_Result, Project_Load_Deleter>;
using Project_Load_Progress = std::function<bool(std::size_t done, std::size_t total)>;
Project_Load_Ptr Project_Load(const std::string& Path, const T_Project_Params& params,
                              const Project_Load_Progress& go_on);
// The read was stopped by `go_on`: Project_Load_Finish shows nothing and changes nothing but
// Project_Read_Failed := 1.
bool Project_Load_Stopped(const Project_Load_Result& loaded);
// The parameters a whole read puts in place of the state block's (its project file's name
// apart, which stays the state block's).
const T_Project_Params& Project_Load_Params(const Project_Load_Result& loaded);
void Project_Load_Finish(Project_Load_Ptr loaded, const std::string& Path);

// A read begun before the program knows whether the open will happen, with which parameters,
// or on the same file: the command line's project, read while the program starts. It only
// reads (Project_Load also removes what killed saves left beside the file); `stamp` is the
// file's, taken before it began.
Project_Load_Ptr Project_Load_Ahead(const std::string& Path, const File_Stamp& stamp,
                                   const Project_Load_Progress& go_on);
// The parameters Project_Load(Path, params, ...) begun now would give: `params`, every field
// that the file's header records carry read over them (their texts not decoded yet). false
// when they cannot be read, or the file changed while they were.
struct Project_Head {
  T_Project_Params Params;
  File_Stamp Stamp;  // the file's when they were read
};
bool Project_Head_Read(const std::string& Path, const T_Project_Params& params, Project_Head& head);
// Makes a read begun ahead what Project_Load(Path, params, ...) begun when `head` was read
// would give, where it can stand for that: it read the whole file, and the file is the one it
// read (its stamp when it began, when `head` was read, and now). Its parameters are then
// head's, their texts decoded as the whole file reads. false otherwise: the file is read the
// usual way.
bool Project_Load_Adopt(Project_Load_Result& ahead, Project_Head head, const std::string& Path);

// Told how far Project_Read has come through the file's text (bytes done of total) while
// it reads the objects and points, so that a long read can show its progress. Returns the
// previous sink.
using Read_Progress_Sink = std::function<void(std::size_t done, std::size_t total)>;
Read_Progress_Sink Set_Read_Progress_Sink(Read_Progress_Sink sink);

// Builds the preview picture of placed image `image_index` (its element image_index - 1 of the
// main window's picture array) from its texture file, using Tmp_Preview_File and Tmp_Tex_File.
// Returns false when no preview could be made; the picture then stays empty.
using Preview_Sink = std::function<bool(int32_t image_index, const std::string& texture_file)>;
// The main window installs the real one; without it every preview reports failure.
// Returns the previous sink (empty for the default).
Preview_Sink Set_Preview_Sink(Preview_Sink sink);

// Makes the preview of placed image `i` again from its texture file (as the read does).
void Image_Preview_Build(int32_t i);

}  // namespace vx
