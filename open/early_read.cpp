#include "open/early_read.h"

#include <malloc.h>

#include <atomic>

#include "core/numbers.h"
#include "core/records.h"
#include "platform/files.h"

namespace vx {

Project_Load_Progress Read_Percent(Progress_Owner& owner) {
  return [&owner, shown = -1](std::size_t done, std::size_t total) mutable {
    if (total != 0) {
      const int32_t percent = Round_Sym(static_cast<double>(done) * 100.0 / static_cast<double>(total));
      if (percent != shown) {
        shown = percent;
        owner.Set_Percent(std::to_string(percent) + "%");
      }
    }
    return !owner.Stop_Asked();
  };
}

namespace {
std::atomic<bool> allowed{true};
}  // namespace

void Early_Read::Allow(bool on) { allowed.store(on); }
bool Early_Read::Allowed() { return allowed.load(); }

Early_Read::Early_Read(std::string path) : path_(std::move(path)), stamp_(File_Stamp_Of(path_)) {
  ahead_ = std::make_unique<Work_Ahead>(
      "early read", [this](Progress_Owner& pr) { result_ = Project_Load_Ahead(path_, stamp_, Read_Percent(pr)); });
}

Early_Read::~Early_Read() {
  // Stopped, and its thread waited for, before the result it writes goes.
  ahead_.reset();
}

Project_Load_Ptr Early_Read::Take_Over(const std::string& path, const T_Project_Params& params,
                                       Progress_Owner& shown) {
  // What a save of this project killed before its rename left beside it goes now, as the
  // usual read has it go.
  Remove_Save_Leftovers(path);
  if (path != path_ || !(File_Stamp_Of(path) == stamp_)) {
    ahead_->Stop_And_Wait(false);
    result_.reset();
    ::malloc_trim(0);
    return nullptr;
  }
  ahead_->Take(shown);
  Project_Load_Ptr r = std::move(result_);
  // Stopped, or ended just before the stop: the open drops it as it drops its own.
  if (shown.Stop_Asked() && r) return r;
  // The parameters as the usual read begun at the take-over reads them.
  Project_Head head;
  if (r && Project_Head_Read(path, params, head) && Project_Load_Adopt(*r, std::move(head), path)) return r;
  r.reset();
  ::malloc_trim(0);
  return nullptr;
}

void Early_Read::Drop() {
  // Taken over: nothing is left of it.
  if (ahead_->Done() && !result_) return;
  ahead_->Stop_And_Wait(true);
  result_.reset();
  ::malloc_trim(0);
}

}  // namespace vx
