#include "GuiRunPort.h"

#include "Texts.h"
#include "platform/FileMask.h"
#include "platform/Paths.h"

#include <QEventLoop>

#include <thread>

namespace {

const FileNames& NoNames()
{
    static const FileNames none = std::make_shared<const platform::StringList>();
    return none;
}

// "Is a symbolic link" -> "is a symbolic link"
std::string LowerFirst(std::string what)
{
    if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z')
        what[0] = static_cast<char>(what[0] - 'A' + 'a');
    return what;
}

// The line of an input the pass refused; a refusal without its parts (from
// a store of another kind) is shown with the engine's line.
std::string RefusedInputLine(const ReportTexts& words, const engine::SkippedConversion& skipped)
{
    if (!skipped.refusal)
        return engine::DescribeSkip(skipped);
    const engine::InputRefusal& refusal = *skipped.refusal;
    if (!refusal.notRegular.empty())
        return texts::Fill(words.skippedInputNotRegular, {skipped.name, LowerFirst(refusal.notRegular)});
    return texts::Fill(words.skippedInputTooLarge,
                       {skipped.name, std::to_string(refusal.size), std::to_string(refusal.limit)});
}

} // namespace

ReportTexts::ReportTexts()
    : convertedFile(texts::Local(texts::kConvertedFile)), skippedOwnInput(texts::Local(texts::kSkippedOwnInput)),
      skippedListedInput(texts::Local(texts::kSkippedListedInput)),
      skippedNotRegular(texts::Local(texts::kSkippedNotRegular)),
      skippedInputNotRegular(texts::Local(texts::kSkippedInputNotRegular)),
      skippedInputTooLarge(texts::Local(texts::kSkippedInputTooLarge)),
      unreadableFolder(texts::Local(texts::kUnreadableFolder))
{
}

GuiRunPort::GuiRunPort(RunView& view) : posted_(view)
{
    mirror_.names = NoNames();
}

// ---------------------------------------------------------------------------
// GUI thread: the controls changed
// ---------------------------------------------------------------------------

void GuiRunPort::SetSourceFolderText(const std::string& text) { PointList(text, std::nullopt, false); }

void GuiRunPort::SetResultFolderText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    mirror_.resultText = text;
}

void GuiRunPort::SetMask(const std::string& mask)
{
    {
        std::lock_guard lock(mutex_);
        mirror_.mask = mask;
        ++mirror_.namesVersion; // a listing under the old mask is out of date
    }
    Reread();
}

void GuiRunPort::Reread() { PointList(std::nullopt, std::nullopt, false); }

void GuiRunPort::SetDirection(engine::Direction direction)
{
    std::lock_guard lock(mutex_);
    mirror_.direction = direction;
}

void GuiRunPort::SetSubfolders(bool checked)
{
    std::lock_guard lock(mutex_);
    mirror_.subfolders = checked;
}

void GuiRunPort::SetReadable(bool checked)
{
    std::lock_guard lock(mutex_);
    mirror_.readable = checked;
}

void GuiRunPort::SetArticle(bool checked)
{
    std::lock_guard lock(mutex_);
    mirror_.article = checked;
}

void GuiRunPort::SetMarkdownOutput(bool checked)
{
    std::lock_guard lock(mutex_);
    mirror_.markdownOutput = checked;
}

void GuiRunPort::SetMarkdownInput(bool checked)
{
    std::lock_guard lock(mutex_);
    mirror_.markdownInput = checked;
}

void GuiRunPort::SetProgressMaximum(std::int32_t maximum)
{
    std::lock_guard lock(mutex_);
    mirror_.progressMaximum = maximum;
}

void GuiRunPort::SetCaption(const std::string& caption)
{
    std::lock_guard lock(mutex_);
    mirror_.caption = caption;
}

void GuiRunPort::SetReportTexts(const ReportTexts& texts)
{
    std::lock_guard lock(mutex_);
    mirror_.report = texts;
}

FolderView GuiRunPort::Folders() const
{
    std::lock_guard lock(mutex_);
    return mirror_;
}

void GuiRunPort::PointList(const std::optional<std::string>& text, const std::optional<std::string>& result,
                           bool onWorker)
{
    for (;;) {
        std::string listFolder;
        std::string mask;
        std::uint64_t version = 0;
        {
            std::lock_guard lock(mutex_);
            if (onWorker && IsCutOff())
                return;
            listFolder = mirror_.listFolder;
            mask = mirror_.mask;
            version = mirror_.namesVersion;
        }
        // A source text that names no folder empties the list, which keeps
        // its folder; otherwise the list reads its folder under its mask.
        FileNames names = NoNames();
        if (!text || platform::FolderExists(*text)) {
            if (text)
                listFolder = *text;
            if (!listFolder.empty())
                names = onWorker ? std::make_shared<const platform::StringList>(
                                       platform::ListMatchingFiles(listFolder, mask))
                                 : ListWhileRepainting(listFolder, mask);
        }

        std::lock_guard lock(mutex_);
        if (onWorker && IsCutOff())
            return;
        if (mirror_.namesVersion != version)
            continue; // the list changed while this one was read: read again
        if (text)
            mirror_.sourceText = *text;
        if (result)
            mirror_.resultText = *result;
        mirror_.listFolder = listFolder;
        mirror_.names = names;
        ++mirror_.namesVersion;
        if (onWorker)
            posted_.Post(PostedWrites::Kind::Folders);
        return;
    }
}

// ---------------------------------------------------------------------------
// GUI thread: the run
// ---------------------------------------------------------------------------

void GuiRunPort::BeginRun(bool intoTarget)
{
    std::lock_guard lock(mutex_);
    posted_.BeginRun();
    skipped_ = 0;
    intoTarget_ = intoTarget;
}

std::int32_t GuiRunPort::SkippedCount() const
{
    std::lock_guard lock(mutex_);
    return skipped_;
}

void GuiRunPort::CutOff()
{
    std::lock_guard lock(mutex_);
    if (IsCutOff())
        return;
    frozen_ = mirror_;
    posted_.CutOff();
}

FileNames GuiRunPort::ListWhileRepainting(const std::string& folder, const std::string& mask)
{
    // A folder of 100,000 files takes a while to read: the GUI thread goes
    // on repainting meanwhile, but handles no input and applies no posted
    // write until the list is there, so no handler runs inside this one.
    FileNames names;
    QEventLoop wait;
    std::thread reader([&] {
        names = std::make_shared<const platform::StringList>(platform::ListMatchingFiles(folder, mask));
        // By name, so the call is made and freed inside Qt on both sides (a
        // functor's slot object would be freed on this thread after the GUI
        // thread ran it, through reference counts the race checker cannot see).
        QMetaObject::invokeMethod(&wait, "quit", Qt::QueuedConnection);
    });
    posted_.Hold();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    posted_.Release();
    reader.join();
    return names;
}

void GuiRunPort::PostCompleted()
{
    std::lock_guard lock(mutex_);
    posted_.Post(PostedWrites::Kind::Completed);
}

void GuiRunPort::PostFailed(const std::string& error)
{
    std::lock_guard lock(mutex_);
    posted_.Post(PostedWrites::Kind::Failed, error);
}

void GuiRunPort::PostEnded()
{
    std::lock_guard lock(mutex_);
    posted_.Post(PostedWrites::Kind::Ended);
}

// ---------------------------------------------------------------------------
// engine::WindowPort, on the worker thread
// ---------------------------------------------------------------------------

std::int32_t GuiRunPort::FileListCount()
{
    // A folder's pass begins here: the names it converts are the list's
    // names now, whatever the list shows later in the pass.
    {
        std::lock_guard lock(mutex_);
        passNames_ = Current().names;
    }
    passSet_.clear();
    passSetBuilt_ = false;
    return static_cast<std::int32_t>(passNames_->size());
}

std::optional<std::string> GuiRunPort::FileListName(std::int32_t index)
{
    if (!passNames_ || index < 0 || static_cast<std::size_t>(index) >= passNames_->size())
        return std::nullopt;
    return (*passNames_)[static_cast<std::size_t>(index)];
}

bool GuiRunPort::FileListHolds(const std::string& name)
{
    if (!passNames_)
        return false;
    if (!passSetBuilt_) {
        passSet_ = std::unordered_set<std::string>(passNames_->begin(), passNames_->end());
        passSetBuilt_ = true;
    }
    return passSet_.count(name) != 0;
}

std::string GuiRunPort::SourceFolderText()
{
    std::lock_guard lock(mutex_);
    return Current().sourceText;
}

std::string GuiRunPort::ResultFolderText()
{
    std::lock_guard lock(mutex_);
    return Current().resultText;
}

void GuiRunPort::EnterFolder(const std::string& folder)
{
    std::optional<std::string> result;
    {
        std::lock_guard lock(mutex_);
        if (IsCutOff())
            return;
        if (mirror_.sourceText == folder) { // the list stays as it is shown
            if (!intoTarget_)
                mirror_.resultText = folder;
            posted_.Post(PostedWrites::Kind::Folders);
            return;
        }
        result = intoTarget_ ? std::nullopt : std::optional<std::string>(folder);
    }
    PointList(folder, result, true);
}

engine::Direction GuiRunPort::Direction()
{
    std::lock_guard lock(mutex_);
    return Current().direction;
}

bool GuiRunPort::SubfoldersChecked()
{
    std::lock_guard lock(mutex_);
    return Current().subfolders;
}

bool GuiRunPort::ReadableText()
{
    std::lock_guard lock(mutex_);
    return Current().readable;
}

bool GuiRunPort::ArticleOnly()
{
    std::lock_guard lock(mutex_);
    return Current().article;
}

bool GuiRunPort::Markdown()
{
    std::lock_guard lock(mutex_);
    const auto& current = Current();
    return current.direction == engine::Direction::TextToHtml ? current.markdownInput : current.markdownOutput;
}

std::int32_t GuiRunPort::ProgressMaximum()
{
    std::lock_guard lock(mutex_);
    return Current().progressMaximum;
}

std::string GuiRunPort::WindowCaption()
{
    std::lock_guard lock(mutex_);
    return Current().caption;
}

void GuiRunPort::SetStatusText(const std::string& text)
{
    // The pass's status line is the defined prefix and the name of the file
    // just written: the window shows it with the prefix of its language.
    const std::string definedPrefix = texts::Local(texts::kConvertedFile);
    std::lock_guard lock(mutex_);
    if (text.compare(0, definedPrefix.size(), definedPrefix) == 0)
        posted_.Post(PostedWrites::Kind::Status, Current().report.convertedFile + text.substr(definedPrefix.size()));
    else
        posted_.Post(PostedWrites::Kind::Status, text);
}

void GuiRunPort::SetProgressPosition(std::int32_t position)
{
    std::lock_guard lock(mutex_);
    posted_.Post(PostedWrites::Kind::Progress, {}, position);
}

void GuiRunPort::ReportSkipped(const engine::SkippedConversion& skipped)
{
    std::lock_guard lock(mutex_);
    if (!IsCutOff())
        ++skipped_;
    const ReportTexts& words = Current().report;
    std::string text;
    switch (skipped.cause) {
    case engine::SkipCause::ListedInput:
        text = skipped.listedName == skipped.name
                   ? texts::Fill(words.skippedOwnInput, {skipped.name, skipped.outputPath})
                   : texts::Fill(words.skippedListedInput, {skipped.name, skipped.outputPath, skipped.listedName});
        break;
    case engine::SkipCause::OutputNotRegular:
        text = texts::Fill(words.skippedNotRegular, {skipped.name, skipped.outputPath, LowerFirst(skipped.reason)});
        break;
    case engine::SkipCause::InputRefused:
        text = RefusedInputLine(words, skipped);
        break;
    case engine::SkipCause::UpToDate: // the window converts every file
        text = engine::DescribeSkip(skipped);
        break;
    }
    posted_.Post(PostedWrites::Kind::Status, text);
}

void GuiRunPort::ReportUnreadableFolder(const std::string& folder, const std::string& reason)
{
    std::lock_guard lock(mutex_);
    posted_.Post(PostedWrites::Kind::Status, texts::Fill(Current().report.unreadableFolder, {folder, reason}));
}
