#pragma once
// The outside tools as the generation runs them, and what each run left: an output counts
// only when its tool ended with success, and a generation can be stopped at any step.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

class Job;

enum class Tool_Outcome {
  Done,         // exited with success and its output is there
  Not_Started,  // could not be started (its message was shown)
  Failed,       // exited with an error code, or with success but no output
  Stopped,      // stopped with the generation, or not started because it was stopped
};

struct Tool_Run_Record {
  std::string Step;    // the generator that ran it
  std::string Tool;    // "BGLC.exe", ...
  std::string Output;  // the file it was to write
  Tool_Outcome Outcome = Tool_Outcome::Done;
  int Exit_Code = 0;
  int Signal = 0;             // the signal that ended it when it did not exit by itself
  bool Kept_Unnamed = false;  // its output stayed under its temporary name, which was said already
};

// Runs one outside tool of the generation (`cmd`, a quoted command line) to write `output`,
// waiting off the window's thread. While the generation is being stopped it is not started.
// A file in the place of `output` is removed first; unless the tool exits with success, what it
// wrote there is removed too, so that a file a failed, stopped or
// killed tool left half-written never passes for a result. The run is recorded for the end
// summary. A tool that cannot be started gets the process layer's message here.
Tool_Run_Record Tool_Run_For(const std::string& tool, const std::string& cmd, const std::string& output);

// Runs one outside tool that writes `output`, one of the generation's outputs: the tool writes
// a fresh name beside it (`cmd` makes the command line with that name), which takes the
// output's place (a link's target, keeping the previous file's permissions) only when the
// tool exits with success. A failed, stopped or killed tool leaves the previous output as it
// was, and what it wrote is removed. Recorded as Tool_Run_For records its runs.
Tool_Run_Record Tool_Run_Output(const std::string& tool, const std::function<std::string(const std::string&)>& cmd,
                                const std::string& output);

// Runs `work`, a step's own work between its tools (a script built, a tool's inputs written),
// as a job and waits for it through Job_Wait, so that the window keeps answering. The frame's
// Stop stops that job: the work sees it through `Job::Stop_Requested` and may end early. What
// the work reads is the step's and the project's, which nothing changes while the window
// waits (its input outside the frame is refused); it shows nothing itself (no box, no
// caption). Returns false when the job was stopped.
bool Gen_Work_Run(const std::function<void(Job&)>& work);

// Whether the last tool run kept its output under its temporary name (said already).
bool Last_Tool_Kept_Unnamed();
// Whether the last tool run was ended by a signal it was not stopped with (killed from
// outside, or crashed): the end of the generation says it, with the signal, and nothing else.
bool Last_Tool_Killed();

// A file the generation finished (a tool's output in place, or a copy of one): what the end
// summary counts as written.
void Gen_Output_Written(const std::string& path);

// An output of the generation this run was to replace and did not (its tool, or one before
// it, failed or was stopped): the previous one, if any, stays. Tool_Run_Output says its own.
void Gen_Output_Not_Replaced(const std::string& path);
const std::vector<std::string>& Gen_Run_Not_Replaced();

// An object the running step leaves out, having said so: the end summary counts it.
void Gen_Object_Left_Out(int32_t object_id);

// What a step says of an object it leaves out (message `message`, then `extra`): during a
// generation's run it goes to the end summary, so that no box halts the run; elsewhere it is
// shown at once.
void Gen_Left_Out_Notice(int16_t message, const std::string& extra);
// How many such notices the step gave in this run.
int Gen_Step_Notices(const std::string& step);

// The generation's run: begun by the generation command (Gen_Run_Start, which also collects
// the notices above), which names each step as it starts. Gen_Run_Begin begins a bare one.
void Gen_Run_Begin();
void Gen_Run_Start();
void Gen_Step_Begin(const std::string& step);
const std::vector<Tool_Run_Record>& Gen_Run_Tools();
const std::vector<std::pair<std::string, std::string>>& Gen_Run_Outputs();  // step, path

// Asks the running generation to stop: the tool that runs now is ended (its whole process
// tree) and no further tool or step runs. The frame's Stop calls it.
void Generation_Stop();
bool Generation_Stop_Requested();
// The tool that was running when the stop came ("" when none ran then), and its step.
const Tool_Run_Record* Gen_Stopped_Tool();

}  // namespace vx

namespace vx {

// What the end of a generation says, in one message: message Generation_Ended, or
// Generation_Stopped naming the tool that was stopped, then a line of totals and one line per
// step of the plan with its result (what it wrote, what failed, nothing, or not done).
struct Gen_End {
  bool Stopped = false;
  int Written = 0, Failed = 0, Left_Out = 0;
  int Message = 0;
  std::string Text;  // what follows the message's own text
};
// `steps` names the plan's steps (the generators' names) in order; `previous` the outputs that
// are still those of the previous generation (not replaced by this one), said on a line of
// their own.
Gen_End Gen_End_Summary(const std::vector<std::string>& steps, const std::vector<std::string>& previous = {});

// The caption a step shows in the frame ("Exclusions", "Polygones LWM", ...), in the chosen
// language, as the end's summary names the step.
std::string Gen_Step_Caption(const std::string& step);
// What the frame's step line says while a step's tool runs: "Polygones LWM : BGLC.exe".
std::string Gen_Tool_Caption(const std::string& step, const std::string& tool);
// A text of the generation's frame in the chosen language.
std::string Gen_Words(const char* french, const char* english);

}  // namespace vx
