// Guarded edits of a file that other programs read, append to and replace while this program
// changes it (the hosts file): one edit at a time, a lock that only this program's user can take,
// no replacement of content that changed since it was read, and after a failure the file as it
// was. Also the one way to replace a file's content safely, which CopyFileA uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fileedit {

// What failed: the step, the file it was done on, and the system's error number.
struct Failure {
  std::string operation;
  std::string path;
  int error = 0;

  // "path: operation: the system's error text".
  std::string Describe() const;
};

// The outcome of a step: done, failed, or refused because the file changed since it was read (the
// caller reads it again and starts over; nothing was changed).
class Result {
 public:
  static Result Done() { return Result(Kind::kDone, {}); }
  static Result Changed() { return Result(Kind::kChanged, {}); }
  static Result Failed(std::string operation, std::string path, int error) {
    return Result(Kind::kFailed, Failure{std::move(operation), std::move(path), error});
  }

  bool ok() const { return m_kind == Kind::kDone; }
  bool changed() const { return m_kind == Kind::kChanged; }
  bool failed() const { return m_kind == Kind::kFailed; }
  const Failure& failure() const { return m_failure; }

 private:
  enum class Kind { kDone, kChanged, kFailed };
  Result(Kind kind, Failure failure) : m_kind(kind), m_failure(std::move(failure)) {}

  Kind m_kind;
  Failure m_failure;
};

// Where the editing program keeps its lock, journals and scratch copies: folders that only its
// own user may write, tried in order (the first that exists or can be made is used). Nothing of an
// edit ever appears beside the edited file but the new content on its way in by a rename.
struct StateFolders {
  std::vector<std::string> candidates;
};

enum class Access {
  kRead,   // settles what a killed edit left, if the state folder exists; creates nothing
  kWrite,  // makes the state folder and its lock when missing
};

// One edit of one file. Begin waits a few seconds at most for another edit by this program's
// user to end, then completes or rolls back what a killed edit left, so that what the caller reads
// next is one whole content, and notes the file as it is. A missing file is no failure.
class Edit {
 public:
  Edit();
  ~Edit();
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  Result Begin(const std::string& path, const StateFolders& state, Access access);

  // Appends all of `data` at the file's end, or none of it. A missing file is created with mode
  // 0644 whatever the umask.
  Result Append(std::string_view data);

  // Replaces the file's content with what `content` holds from its start. The file keeps its
  // owner, mode, extended attributes and hard links; a reader sees the old file or the new one.
  // Changed when another program changed or replaced the file since Begin: nothing is lost, and
  // the caller starts again with a new edit. A file without write bits (the read-only attribute)
  // is refused with EACCES.
  Result Replace(int content);

  // Lets the next edit begin.
  void End();

 private:
  struct State;
  std::unique_ptr<State> m;
};

// Makes `target` (symbolic links followed) hold what `source` holds, keeping the target's owner,
// mode, extended attributes and hard links: a rename of a finished copy where that keeps them,
// otherwise a rewrite in place that puts the old content back if it fails. With failIfExists an
// existing target is refused with EEXIST; a target without write bits, or a folder, with EACCES
// or EISDIR. No lock is taken: the last writer wins.
Result ReplaceFile(int source, const std::string& target, bool failIfExists);

}  // namespace fileedit
