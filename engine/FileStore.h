#pragma once
// Where the pass reads its inputs and writes its outputs. The disk store is
// the normal one; a dry run or a test may put another in its place.
#include "engine/OutputLines.h"
#include "platform/StringList.h"

#include <string>

namespace engine {

class FileStore {
public:
    virtual ~FileStore() = default;
    // The lines of the file at `path` (platform::LoadFromFile rules).
    // Throws platform::FileError when it cannot be read.
    virtual platform::StringList Load(const std::string& path) = 0;
    // Writes `lines`, each followed by CR LF, replacing the file at `path`.
    // Throws platform::FileError when it cannot be written, and
    // platform::RefusedFile when `path` is something other than a regular
    // file (nothing is written then).
    virtual void Save(const OutputLines& lines, const std::string& path) = 0;

    // The file's bytes, from which the pass takes the lines (SplitLines) or,
    // for HTML to text, the joined text at once (JoinedText). This is what
    // the pass reads. By default: the lines of Load, each followed by LF,
    // which give the same lines and the same text; the disk store reads the
    // bytes as they are and saves splitting a file into lines only to join
    // them again.
    virtual std::string LoadBytes(const std::string& path);

    // Called by the walk before it converts the files of `folder`. The disk
    // store removes the temporary files that saves of an interrupted run
    // left there (platform::RemoveStaleTemporaries); by default nothing.
    virtual void PrepareFolder(const std::string& folder);
};

// The store over the real file system (platform::LoadFromFile, SaveToFile).
FileStore& DiskFiles();

} // namespace engine
