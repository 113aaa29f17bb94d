#include "AppTestSupport.h"

#include "platform/StringListFile.h"

#include <QFile>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    path_ = QFile::encodeName(dir_.path()).toStdString();
}

void TempFolder::Write(const std::string& relative, const std::string& bytes) const
{
    const fs::path path = fs::path(path_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void TempFolder::MakeFolder(const std::string& relative) const { fs::create_directories(fs::path(path_) / relative); }

bool Exists(const std::string& path) { return fs::exists(fs::path(path)); }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ScriptedPicker::ChooseFolder(QWidget*, const QString& title)
{
    titles.push_back(title);
    return answer_;
}

void ErrorRecorder::ShowError(QWidget*, const std::string& text) { shown.push_back(text); }

GatedFiles::GatedFiles(std::string heldName) : heldName_(std::move(heldName)) {}

platform::StringList GatedFiles::Load(const std::string& path)
{
    {
        std::unique_lock lock(mutex_);
        ++loads_;
        if (!entered_ && fs::path(path).filename() == heldName_) {
            entered_ = true;
            opened_.wait(lock, [this] { return open_; });
        }
    }
    return engine::DiskFiles().Load(path);
}

void GatedFiles::Save(const platform::StringList& lines, const std::string& path)
{
    engine::DiskFiles().Save(lines, path);
}

bool GatedFiles::Entered() const
{
    std::lock_guard lock(mutex_);
    return entered_;
}

void GatedFiles::Open()
{
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

int GatedFiles::Loads() const
{
    std::lock_guard lock(mutex_);
    return loads_;
}

TestWindow::TestWindow(const std::string& programFolder, engine::FileStore& files)
    : form(std::make_unique<TForm1>(files))
{
    form->SetExecutablePath(programFolder + "/verdalo");
    form->SetFolderPicker(&picker);
    form->SetErrorDisplay(&errors);
    form->FormCreate();
}
