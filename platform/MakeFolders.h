#pragma once
// The folders of an output tree, made below its root without following a
// link: what a run that writes into another tree needs before it saves
// into a folder there.
#include <string>

namespace platform {

// The action of the error a folder that cannot be made gives.
inline constexpr const char* kCannotCreateFolder = "Cannot create folder";

// Makes `folder` and every folder between it and `root`, where missing.
// `root` itself is made with its parents as a path given by the user (a
// link in it is followed); `folder` must be `root` or lie below it. Below
// `root` nothing is followed: each part that is there must be a real
// folder, opened relative to the one above it. Throws FileError("Cannot
// create folder <part>: <reason>") for a part that is a link, a file or
// anything else ("Is a symbolic link", "Not a directory", ...), for a part
// named "", "." or ".." ("Invalid argument"), and when the system refuses
// to make one. With `make` false nothing is made: the same looks are made
// as far as the folders are there.
void MakeFoldersBelow(const std::string& root, const std::string& folder, bool make = true);

} // namespace platform
