#pragma once
// Outputs into another tree (verdalo-batch --into, the window's "Write into
// the target folder" box): the outputs of each folder of a run go to the
// same path below a target folder, relative to the folder the run starts
// from, rather than beside their inputs. The target's folders are made as
// the outputs need them (platform::MakeFoldersBelow, through the file
// store); every other rule of a run holds as it does beside the inputs.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The folder below `target` that takes the outputs of `folder`, a folder of
// a run that starts from `sourceRoot`: `target` followed by the path of
// `folder` relative to `sourceRoot` (`target` itself for `sourceRoot`).
// nullopt when `folder` is not `sourceRoot` or below it, or when a part of
// that relative path is empty, "." or ".."; `target` is taken as it is.
std::optional<std::string> OutputFolderUnder(std::string_view target, std::string_view sourceRoot,
                                             std::string_view folder);

// Why the tree of `target` cannot take the outputs of the tree of
// `sourceRoot`, as looked at on the disk (links followed, folders known by
// their identity): "it lies inside the source folder <sourceRoot>" or "the
// source folder <sourceRoot> lies inside it", for trees that would take in
// each other's files. Empty when it can: trees apart, a target that is not
// there yet (below a folder outside the source tree), or the source folder
// itself, whose outputs then go beside their inputs.
std::string OutputTreeConflict(const std::string& target, const std::string& sourceRoot);

} // namespace engine
