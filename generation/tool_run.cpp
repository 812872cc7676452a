#include "generation/tool_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "platform/files.h"
#include "platform/job_runner.h"
#include "platform/process.h"

namespace vx {
namespace {

struct Gen_Run {
  std::string Step;
  std::vector<Tool_Run_Record> Tools;
  std::vector<std::pair<std::string, std::string>> Outputs;
  std::vector<std::string> Not_Replaced;
  std::vector<std::pair<std::string, int32_t>> Left_Out;  // step, Object_Id
  std::vector<std::pair<std::string, std::string>> Notices;  // step, the message's whole text
  bool Collect_Notices = false;
  bool Stop = false;
  bool Tool_Running = false;
  bool Work_Running = false;  // a step's own work runs as a job (Gen_Work_Run)
  int Stopped_Tool = -1;  // index in Tools
};

Gen_Run run;

void Remove_Output(const std::string& path) {
  std::error_code ec;
  // Only a file: a folder standing where an output goes is the user's.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) std::filesystem::remove(path, ec);
}

// Whether a compiled file can be whole: a BGL always holds a header, so an empty one is what a
// tool that failed and still said success leaves. Any other file is taken as it is.
bool Output_Can_Be_Whole(const std::string& output, const struct stat& st) {
  std::string name = std::filesystem::path(output).filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !name.ends_with(".bgl") || st.st_size > 0;
}

// Runs one tool and judges what it left: stopped, not started (said with `shown`), or done
// only when it exited with success and `produced` is a plain file (reached through links when
// `follow`) that can be a whole `output`.
void Tool_Run_And_Judge(Tool_Run_Record& rec, const std::string& line, const std::string& shown, const std::string& produced,
                bool follow) {
  run.Tool_Running = true;
  Run_Result r = Process_Run_Wait(line);
  run.Tool_Running = false;
  rec.Exit_Code = r.exit_code;
  rec.Signal = r.signal;
  if (r.stopped || run.Stop) {
    rec.Outcome = Tool_Outcome::Stopped;
    if (run.Stopped_Tool < 0) run.Stopped_Tool = static_cast<int>(run.Tools.size());
  } else if (!r.started) {
    rec.Outcome = Tool_Outcome::Not_Started;
    Run_Failed_Box(shown);
  } else {
    for (const std::string& unnamed : r.unnamed) Msg_Extra(msg::Output_Not_Renamed, unnamed);
    rec.Kept_Unnamed = !r.unnamed.empty();
    struct stat st;
    rec.Outcome = r.exit_code == 0 && (follow ? ::stat : ::lstat)(produced.c_str(), &st) == 0 &&
                          S_ISREG(st.st_mode) && Output_Can_Be_Whole(rec.Output, st)
                      ? Tool_Outcome::Done
                      : Tool_Outcome::Failed;
  }
}

}  // namespace

Tool_Run_Record Tool_Run_For(const std::string& tool, const std::string& cmd, const std::string& output) {
  Tool_Run_Record rec{run.Step, tool, output, Tool_Outcome::Stopped, -1};
  if (run.Stop) {
    Remove_Output(output);
    run.Tools.push_back(rec);
    return rec;
  }
  // A file of an earlier run in its place must never pass for this run's output.
  Remove_Output(output);
  Tool_Run_And_Judge(rec, cmd, cmd, output, true);
  if (rec.Outcome != Tool_Outcome::Done) Remove_Output(output);
  run.Tools.push_back(rec);
  return rec;
}

Tool_Run_Record Tool_Run_Output(const std::string& tool, const std::function<std::string(const std::string&)>& cmd,
                                const std::string& output) {
  Tool_Run_Record rec{run.Step, tool, output, Tool_Outcome::Stopped, -1};
  if (run.Stop) {
    Gen_Output_Not_Replaced(output);
    run.Tools.push_back(rec);
    return rec;
  }
  // A link stays a link: the file it leads to is the one replaced.
  const std::optional<std::string> resolved = Resolve_Final_Links(output);
  const std::string place = resolved ? *resolved : output;
  const std::string written = Tool_Output_Temp_Path(place);
  if (written.empty()) {
    rec.Outcome = Tool_Outcome::Failed;
    run.Tools.push_back(rec);
    return rec;
  }
  Tool_Run_And_Judge(rec, cmd(written), cmd(output), written, false);  // a failure said as the user knows the command
  if (rec.Outcome == Tool_Outcome::Done) {
    struct stat old;
    if (::stat(place.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::chmod(written.c_str(), old.st_mode & 07777);
    if (::rename(written.c_str(), place.c_str()) != 0) {
      // Kept under its temporary name, and said: the previous output stays in its place.
      Msg_Extra(msg::Output_Not_Renamed, written + " -> " + place + ": " + std::strerror(errno));
      rec.Kept_Unnamed = true;
      rec.Outcome = Tool_Outcome::Failed;
    }
  } else {
    Remove_Output(written);
  }
  if (rec.Outcome != Tool_Outcome::Done) Gen_Output_Not_Replaced(output);
  run.Tools.push_back(rec);
  return rec;
}

bool Gen_Work_Run(const std::function<void(Job&)>& work) {
  // Untitled: the frame keeps the step's captions and counts no tool's time.
  Job job("", work);
  if (run.Stop) job.Stop();  // a stop asked already is this work's too
  run.Work_Running = true;
  struct Running_Reset {
    ~Running_Reset() { run.Work_Running = false; }
  } running_reset;
  Job_Wait(job);
  return !job.Stop_Requested();
}

void Gen_Output_Not_Replaced(const std::string& path) {
  if (std::find(run.Not_Replaced.begin(), run.Not_Replaced.end(), path) == run.Not_Replaced.end())
    run.Not_Replaced.push_back(path);
}

const std::vector<std::string>& Gen_Run_Not_Replaced() { return run.Not_Replaced; }

bool Last_Tool_Kept_Unnamed() { return !run.Tools.empty() && run.Tools.back().Kept_Unnamed; }

bool Last_Tool_Killed() {
  return !run.Tools.empty() && run.Tools.back().Outcome == Tool_Outcome::Failed && run.Tools.back().Signal != 0;
}

void Gen_Output_Written(const std::string& path) { run.Outputs.emplace_back(run.Step, path); }

void Gen_Object_Left_Out(int32_t object_id) {
  const std::pair<std::string, int32_t> e{run.Step, object_id};
  if (std::find(run.Left_Out.begin(), run.Left_Out.end(), e) == run.Left_Out.end()) run.Left_Out.push_back(e);
}

void Gen_Left_Out_Notice(int16_t message, const std::string& extra) {
  if (!run.Collect_Notices) {
    Msg_Extra(message, extra);
    return;
  }
  std::string title;
  int flags = 0;
  std::string text = Msg_Prompt(message, title, flags) + "\r\n" + extra;
  while (text.ends_with("\r\n")) text.resize(text.size() - 2);
  run.Notices.emplace_back(run.Step, text);
}

int Gen_Step_Notices(const std::string& step) {
  return static_cast<int>(std::count_if(run.Notices.begin(), run.Notices.end(), [&](const auto& n) { return n.first == step; }));
}

void Gen_Run_Begin() { run = Gen_Run{}; }

void Gen_Run_Start() {
  run = Gen_Run{};
  run.Collect_Notices = true;
}

void Gen_Step_Begin(const std::string& step) { run.Step = step; }

const std::vector<Tool_Run_Record>& Gen_Run_Tools() { return run.Tools; }

const std::vector<std::pair<std::string, std::string>>& Gen_Run_Outputs() { return run.Outputs; }

void Generation_Stop() {
  run.Stop = true;
  // Called from the frame while the window waits for a tool or a step's work: that job is the
  // one waited for.
  if (Job* job = Job_Waited(); job && (run.Tool_Running || run.Work_Running)) job->Stop();
}

bool Generation_Stop_Requested() { return run.Stop; }

const Tool_Run_Record* Gen_Stopped_Tool() {
  return run.Stopped_Tool >= 0 ? &run.Tools[static_cast<std::size_t>(run.Stopped_Tool)] : nullptr;
}

namespace {

bool English() { return St.Language == "US"; }

std::string File_Name_Of(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A few names, then how many more: a class step writes hundreds of files.
std::string Names(const std::vector<std::string>& names) {
  std::string text;
  const std::size_t shown = names.size() <= 4 ? names.size() : 3;
  for (std::size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + names[i];
  if (shown < names.size())
    text += (English() ? " and " : " et ") + std::to_string(names.size() - shown) + (English() ? " more" : " autres");
  return text;
}

std::string Failure_Text(const Tool_Run_Record& t) {
  std::string why;
  switch (t.Outcome) {
    case Tool_Outcome::Not_Started: why = English() ? "could not be started" : "n'a pas pu être lancé"; break;
    case Tool_Outcome::Stopped: why = English() ? "stopped" : "arrêté"; break;
    default:
      if (t.Signal != 0) {
        const char* name = sigabbrev_np(t.Signal);
        why = (English() ? "killed by signal " : "tué par le signal ") + std::to_string(t.Signal) +
              (name ? std::string(" (SIG") + name + ")" : std::string());
      } else {
        why = t.Exit_Code == 0 ? (English() ? "wrote nothing" : "n'a rien écrit")
                               : (English() ? "failed, code " : "a échoué, code ") + std::to_string(t.Exit_Code);
      }
  }
  return File_Name_Of(t.Output) + " (" + t.Tool + " " + why + ")";
}

}  // namespace

std::string Gen_Words(const char* french, const char* english) { return English() ? english : french; }

std::string Gen_Step_Caption(const std::string& step) {
  static const struct {
    const char *name, *french, *english;
  } captions[] = {{"Exclusions_Generate", "Exclusions", "Exclude"},
                  {"Remesh_Generate", "Re_Mesh", "Re_Mesh"},
                  {"Lwm_Polygons_Generate", "Polygones LWM", "LWM Polygons"},
                  {"Land_Classes_Generate", "Classes de terrain", "LandClasses"},
                  {"Water_Classes_Generate", "Classes d'eau", "WaterClasses"},
                  {"Vtp1_Polys_Generate", "Polygones VTP1", "VTP1 Polygons"},
                  {"Vtp2_Polys_Generate", "Polygones VTP2", "VTP2 Polygons"},
                  {"Night_Lights_Generate", "Éclairages de nuit", "Night Lines"},
                  {"Vtp1_Lines_Generate", "Lignes/Fan/Strip VTP1", "VTP1 Lines/Fan/Strip"}};
  for (const auto& c : captions)
    if (step == c.name) return Gen_Words(c.french, c.english);
  return step;
}

std::string Gen_Tool_Caption(const std::string& step, const std::string& tool) {
  return Gen_Step_Caption(step) + " : " + tool;
}

Gen_End Gen_End_Summary(const std::vector<std::string>& steps, const std::vector<std::string>& previous) {
  Gen_End end;
  end.Stopped = run.Stop;
  end.Message = run.Stop ? msg::Generation_Stopped : msg::Generation_Ended;
  std::string lines;
  // The steps after the one running at the stop were not done; none was, for a stop before
  // the first.
  bool reached = !(run.Stop && run.Step.empty());
  for (const std::string& step : steps) {
    std::vector<std::string> written, failed, stopped;
    bool ran = false;
    for (const auto& [s, path] : run.Outputs)
      if (s == step) written.push_back(File_Name_Of(path));
    for (const Tool_Run_Record& t : run.Tools) {
      if (t.Step != step) continue;
      ran = true;
      // The user's stop is no failure: the tool it ended is named as stopped, and a run refused
      // because the generation was stopping is not named at all.
      if (t.Outcome == Tool_Outcome::Stopped) {
        if (&t == Gen_Stopped_Tool()) stopped.push_back(File_Name_Of(t.Output) + " (" + t.Tool + ")");
      } else if (t.Outcome != Tool_Outcome::Done) {
        failed.push_back(Failure_Text(t));
      }
    }
    ran = ran || !written.empty() || step == run.Step;
    if (!reached && !ran) {
      lines += "\r\n" + Gen_Step_Caption(step) + " : " + (English() ? "not done (stopped)" : "non faite (arrêt)");
      continue;
    }
    if (step == run.Step && run.Stop) reached = false;
    int left_out = 0;
    for (const auto& e : run.Left_Out) left_out += e.first == step;
    end.Written += static_cast<int>(written.size());
    end.Failed += static_cast<int>(failed.size());
    end.Left_Out += left_out;
    std::string result;
    if (!written.empty()) result = (English() ? "written " : "écrit ") + Names(written);
    if (!failed.empty())
      result += (result.empty() ? "" : " ; ") + std::string(English() ? "failed: " : "échec : ") + Names(failed);
    if (!stopped.empty())
      result += (result.empty() ? "" : " ; ") + std::string(English() ? "stopped: " : "arrêté : ") + Names(stopped);
    if (result.empty()) result = English() ? "nothing written" : "rien d'écrit";
    if (left_out > 0)
      result += " ; " + std::to_string(left_out) +
                (English() ? (left_out == 1 ? " object left out" : " objects left out")
                           : (left_out == 1 ? " objet laissé de côté" : " objets laissés de côté"));
    lines += "\r\n" + Gen_Step_Caption(step) + " : " + result;
  }
  std::string head;
  if (const Tool_Run_Record* t = Gen_Stopped_Tool())
    head = (English() ? "Stopped: " : "Arrêté : ") + t->Tool + " (" + Gen_Step_Caption(t->Step) + ")\r\n";
  else if (run.Stop && run.Step.empty())
    head = (English() ? "Stopped before the first step.\r\n" : "Arrêté avant la première étape.\r\n");
  else if (run.Stop)
    head = (English() ? "Stopped during: " : "Arrêté pendant : ") + Gen_Step_Caption(run.Step) + "\r\n";
  head += (English() ? "Files written: " : "Fichiers écrits : ") + std::to_string(end.Written) +
          (English() ? ". Failed: " : ". Échecs : ") + std::to_string(end.Failed) + ".";
  if (end.Left_Out > 0)
    head += (English() ? " Objects left out: " : " Objets laissés de côté : ") + std::to_string(end.Left_Out) + ".";
  if (!previous.empty()) {
    std::vector<std::string> names;
    for (const std::string& p : previous) names.push_back(File_Name_Of(p));
    head += (English() ? "\r\nStill those of the previous generation: " : "\r\nRestés ceux de la génération précédente : ") +
            Names(names) + ".";
  }
  // What the steps said of the objects they left out, without halting the run for it.
  for (const auto& notice : run.Notices) lines += "\r\n" + notice.second;
  end.Text = head + lines;
  return end;
}

}  // namespace vx
