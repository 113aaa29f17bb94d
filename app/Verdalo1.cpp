#include "Verdalo1.h"

#include "About.h"
#include "Controls.h"
#include "Search.h"
#include "SettingsLocation.h"
#include "Texts.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/WholeNumber.h"
#include "ui_Verdalo1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QValidator>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iterator>
#include <stdexcept>

TForm1* Form1 = nullptr;

namespace {

// Settings file: sections and keys.
constexpr const char* kOptions = "Options";
constexpr const char* kConfiguration = "Configuration";
constexpr const char* kLanguageKey = "Language";
constexpr const char* kSourceFolderKey = "Source Folder";
constexpr const char* kResultFolderKey = "Result Folder";
constexpr const char* kCharsPerLineKey = "Chars Per Line";
constexpr const char* kDefaultLanguage = "English";
constexpr std::int32_t kDefaultCharsPerLine = 75;

// Receives the events by which a worker announces a step handed over or its
// end; the events carry nothing.
class Doorbell final : public QObject {
public:
    Doorbell(QObject* parent, std::function<void()> ring) : QObject(parent), ring_(std::move(ring)) {}

protected:
    void customEvent(QEvent*) override { ring_(); }

private:
    std::function<void()> ring_;
};

// Limits what the user types to `length` characters; texts the program sets
// are taken whole (QLineEdit::maxLength would cut them).
class TypedLengthLimit final : public QValidator {
public:
    TypedLengthLimit(int length, QObject* parent) : QValidator(parent), length_(length) {}
    State validate(QString& input, int&) const override { return input.size() <= length_ ? Acceptable : Invalid; }

private:
    int length_;
};

// Language files: "language/<name>.ini" beside the executable, with the
// texts in section "Interface".
constexpr const char* kEnglish = "English";
constexpr const char* kRussian = "Russian";
constexpr const char* kLanguageFolder = "language";
constexpr const char* kLanguageExtension = ".ini";
constexpr const char* kInterface = "Interface";

// One text that a language file sets: its key, and how its target is read
// and set as bytes of the active code page.
struct LanguageText {
    const char* key;
    std::string (*get)(const TForm1& w);
    void (*set)(TForm1& w, const std::string& text);
    bool ofAboutBox = false;
};

std::string TitleOf(const QMenu* menu) { return texts::FromShown(menu->title()); }
std::string TextOf(const QAction* action) { return texts::FromShown(action->text()); }
std::string TextOf(const QAbstractButton* button) { return texts::FromShown(button->text()); }
std::string TextOf(const QLabel* label) { return texts::FromShown(label->text()); }
std::string TitleOf(const QGroupBox* box) { return texts::FromShown(box->title()); }

// A label is as wide as its text, and at least as wide as defined (its
// least width).
void SetLabelText(QLabel* label, const std::string& text)
{
    label->setText(texts::Shown(text));
    label->resize(std::max(label->minimumWidth(), label->sizeHint().width()), label->height());
}

// The texts in the order they are read. A filter list that differs from the
// current one (ASCII case ignored) rebuilds the file-type box and gives the
// file list the masks of its first entry; the same list changes nothing.
const LanguageText kLanguageTexts[] = {
    // Menus
    {"MFile->Caption", [](const TForm1& w) { return TitleOf(w.MFile); },
     [](TForm1& w, const std::string& t) { w.MFile->setTitle(texts::Shown(t)); }},
    {"MExit->Caption", [](const TForm1& w) { return TextOf(w.MExit); },
     [](TForm1& w, const std::string& t) { w.MExit->setText(texts::Shown(t)); }},
    {"MSettings->Caption", [](const TForm1& w) { return TitleOf(w.MSettings); },
     [](TForm1& w, const std::string& t) { w.MSettings->setTitle(texts::Shown(t)); }},
    {"MLanguage->Caption", [](const TForm1& w) { return TitleOf(w.MLanguage); },
     [](TForm1& w, const std::string& t) { w.MLanguage->setTitle(texts::Shown(t)); }},
    {"MLangEnglish->Caption", [](const TForm1& w) { return TextOf(w.MLangEnglish); },
     [](TForm1& w, const std::string& t) { w.MLangEnglish->setText(texts::Shown(t)); }},
    {"MLangRussian->Caption", [](const TForm1& w) { return TextOf(w.MLangRussian); },
     [](TForm1& w, const std::string& t) { w.MLangRussian->setText(texts::Shown(t)); }},
    {"MHelp->Caption", [](const TForm1& w) { return TitleOf(w.MHelp); },
     [](TForm1& w, const std::string& t) { w.MHelp->setTitle(texts::Shown(t)); }},
    {"MAbout->Caption", [](const TForm1& w) { return TextOf(w.MAbout); },
     [](TForm1& w, const std::string& t) { w.MAbout->setText(texts::Shown(t)); }},
    // Folders
    {"GroupBoxFolders->Caption", [](const TForm1& w) { return TitleOf(w.GroupBoxFolders); },
     [](TForm1& w, const std::string& t) { w.GroupBoxFolders->setTitle(texts::Shown(t)); }},
    {"LabelSourceFolder->Caption", [](const TForm1& w) { return TextOf(w.LabelSourceFolder); },
     [](TForm1& w, const std::string& t) { SetLabelText(w.LabelSourceFolder, t); }},
    {"LabelResultFolder->Caption", [](const TForm1& w) { return TextOf(w.LabelResultFolder); },
     [](TForm1& w, const std::string& t) { SetLabelText(w.LabelResultFolder, t); }},
    {"ButtonSourceFolder->Caption", [](const TForm1& w) { return TextOf(w.ButtonSourceFolder); },
     [](TForm1& w, const std::string& t) { w.ButtonSourceFolder->setText(texts::Shown(t)); }},
    {"ButtonResultFolder->Caption", [](const TForm1& w) { return TextOf(w.ButtonResultFolder); },
     [](TForm1& w, const std::string& t) { w.ButtonResultFolder->setText(texts::Shown(t)); }},
    // Files, line width, direction, subfolders, Convert
    {"GroupBoxSourceFiles->Caption", [](const TForm1& w) { return TitleOf(w.GroupBoxSourceFiles); },
     [](TForm1& w, const std::string& t) { w.GroupBoxSourceFiles->setTitle(texts::Shown(t)); }},
    {"LabelCharPerLine->Caption", [](const TForm1& w) { return TextOf(w.LabelCharPerLine); },
     [](TForm1& w, const std::string& t) { SetLabelText(w.LabelCharPerLine, t); }},
    {"FilterComboBox1->Filter", [](const TForm1& w) { return w.FilterComboBox1->Filter(); },
     [](TForm1& w, const std::string& t) { w.FilterComboBox1->SetFilter(t); }},
    {"RadioGroupConvertOptions->Caption", [](const TForm1& w) { return TitleOf(w.RadioGroupConvertOptions); },
     [](TForm1& w, const std::string& t) { w.RadioGroupConvertOptions->setTitle(texts::Shown(t)); }},
    {"RadioGroupConvertOptions->Items->Strings[0]",
     [](const TForm1& w) { return texts::FromShown(w.RadioGroupConvertOptions->Item(0)); },
     [](TForm1& w, const std::string& t) { w.RadioGroupConvertOptions->SetItem(0, texts::Shown(t)); }},
    {"RadioGroupConvertOptions->Items->Strings[1]",
     [](const TForm1& w) { return texts::FromShown(w.RadioGroupConvertOptions->Item(1)); },
     [](TForm1& w, const std::string& t) { w.RadioGroupConvertOptions->SetItem(1, texts::Shown(t)); }},
    {"CheckBoxSubfolders->Caption", [](const TForm1& w) { return TextOf(w.CheckBoxSubfolders); },
     [](TForm1& w, const std::string& t) { w.CheckBoxSubfolders->setText(texts::Shown(t)); }},
    {"ButtonConvert->Caption", [](const TForm1& w) { return TextOf(w.ButtonConvert); },
     [](TForm1& w, const std::string& t) { w.ButtonConvert->setText(texts::Shown(t)); }},
    // The About box
    {"AboutBox->Caption", [](const TForm1&) { return AboutBox->Caption(); },
     [](TForm1&, const std::string& t) { AboutBox->SetCaption(t); }, true},
    {"AboutBox->LabelAbout->Caption", [](const TForm1&) { return TAboutBox::Text(AboutBox->LabelAbout); },
     [](TForm1&, const std::string& t) { AboutBox->SetText(AboutBox->LabelAbout, t); }, true},
    {"AboutBox->LabelAuthor->Caption", [](const TForm1&) { return TAboutBox::Text(AboutBox->LabelAuthor); },
     [](TForm1&, const std::string& t) { AboutBox->SetText(AboutBox->LabelAuthor, t); }, true},
    {"AboutBox->LabelSite->Caption", [](const TForm1&) { return TAboutBox::Text(AboutBox->LabelSite); },
     [](TForm1&, const std::string& t) { AboutBox->SetText(AboutBox->LabelSite, t); }, true},
};
static_assert(std::size(kLanguageTexts) == 25);

// The direction the radio group's selected item stands for.
engine::Direction DirectionOf(int itemIndex)
{
    switch (itemIndex) {
    case 0:
        return engine::Direction::HtmlToText;
    case 1:
        return engine::Direction::TextToHtml;
    default:
        return engine::Direction::None;
    }
}

std::string FolderPartOf(const std::string& path)
{
    const std::size_t separator = path.rfind(platform::kPathSeparator);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------

TForm1::TForm1(engine::FileStore& files, QWidget* parent)
    : QMainWindow(parent), Engine(*this, files), ui_(std::make_unique<Ui::TForm1>()),
      guiThread_(std::this_thread::get_id()), executablePath_(platform::ExecutablePath())
{
    ui_->setupUi(this);
    ClientArea = ui_->ClientArea;
    GroupBoxFolders = ui_->GroupBoxFolders;
    LabelSourceFolder = ui_->LabelSourceFolder;
    EditSourceFolder = ui_->EditSourceFolder;
    ButtonSourceFolder = ui_->ButtonSourceFolder;
    LabelResultFolder = ui_->LabelResultFolder;
    EditResultFolder = ui_->EditResultFolder;
    ButtonResultFolder = ui_->ButtonResultFolder;
    GroupBoxSourceFiles = ui_->GroupBoxSourceFiles;
    FilterComboBox1 = ui_->FilterComboBox1;
    FileListBoxFiles = ui_->FileListBoxFiles;
    LabelCharPerLine = ui_->LabelCharPerLine;
    EditCharPerLine = ui_->EditCharPerLine;
    RadioGroupConvertOptions = ui_->RadioGroupConvertOptions;
    RadioHtmlToText = ui_->RadioHtmlToText;
    RadioTextToHtml = ui_->RadioTextToHtml;
    CheckBoxSubfolders = ui_->CheckBoxSubfolders;
    ButtonConvert = ui_->ButtonConvert;
    ProgressBar1 = ui_->ProgressBar1;
    StatusBar1 = ui_->StatusBar1;
    MainMenu1 = ui_->MainMenu1;
    MFile = ui_->MFile;
    MExit = ui_->MExit;
    MSettings = ui_->MSettings;
    MLanguage = ui_->MLanguage;
    MLangEnglish = ui_->MLangEnglish;
    MLangRussian = ui_->MLangRussian;
    MHelp = ui_->MHelp;
    MAbout = ui_->MAbout;

    // A fixed frame with a minimise box and no maximise box; the client
    // area below the menu bar is 362 x 281, the status bar its last 19 rows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    setWindowIcon(VerdaloIcon());
    for (QLabel* label : {LabelSourceFolder, LabelResultFolder, LabelCharPerLine})
        label->setMinimumWidth(label->width());
    EditCharPerLine->setValidator(new TypedLengthLimit(3, EditCharPerLine));
    StatusLabel = new QLabel(StatusBar1);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusBar1->addWidget(StatusLabel, 1);
    StatusBar1->setFixedHeight(19);
    ClientArea->setFixedSize(362, 262);
    setFixedSize(362, MainMenu1->sizeHint().height() + 281);

    // The file list and its file-type box; the list's mask comes with the
    // first entry of the filter list.
    FilterComboBox1->SetFileList(FileListBoxFiles);
    FilterComboBox1->SetFilter(texts::Local(texts::kFilterList));

    doorbell_ = new Doorbell(this, [this] { OnDoorbell(); });

    connect(EditSourceFolder, &FolderEdit::Changed, this, [this] { Guard([this] { EditSourceFolderChange(); }); });
    connect(EditCharPerLine, &QLineEdit::textChanged, this, [this] { Guard([this] { EditCharPerLineChange(); }); });
    connect(ButtonSourceFolder, &QPushButton::clicked, this, [this] { Guard([this] { ButtonSourceFolderClick(); }); });
    connect(ButtonResultFolder, &QPushButton::clicked, this, [this] { Guard([this] { ButtonResultFolderClick(); }); });
    connect(ButtonConvert, &QPushButton::clicked, this, [this] { Guard([this] { ButtonConvertClick(); }); });
    connect(FileListBoxFiles, &QListWidget::itemClicked, this, [this] { Guard([this] { FileListBoxFilesClick(); }); });
    connect(MExit, &QAction::triggered, this, [this] { Guard([this] { MExitClick(); }); });
    connect(MLangEnglish, &QAction::triggered, this, [this] { Guard([this] { MLangEnglishClick(); }); });
    connect(MLangRussian, &QAction::triggered, this, [this] { Guard([this] { MLangRussianClick(); }); });
    connect(MAbout, &QAction::triggered, this, [this] { Guard([this] { MAboutClick(); }); });

    if (!Form1)
        Form1 = this;
}

TForm1::~TForm1()
{
    StopForClosing();
    if (created_) {
        try {
            FormDestroy();
        } catch (const std::exception& error) {
            errors_->ShowError(this, error.what());
        }
    }
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::SetFolderPicker(FolderPicker* picker) { picker_ = picker ? picker : &qtPicker_; }

void TForm1::SetErrorDisplay(ErrorDisplay* errors) { errors_ = errors ? errors : &messageBoxes_; }

template <class Handler>
void TForm1::Guard(Handler handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        errors_->ShowError(this, error.what());
    }
}

// ---------------------------------------------------------------------------
// Start and end
// ---------------------------------------------------------------------------

void TForm1::FormCreate()
{
    created_ = true;
    QApplication::setApplicationDisplayName(windowTitle());
    ProgramFolder = FolderPartOf(executablePath_);
    new TAboutBox(this);

    settingsPath_ = !settingsPathOverride_.empty()
                        ? settingsPathOverride_
                        : SettingsPathFor(executablePath_, EnvironmentValue("XDG_CONFIG_HOME"),
                                          EnvironmentValue("HOME"));
    LanguageName = platform::ReadProfileString(settingsPath_, kOptions, kLanguageKey, kDefaultLanguage);
    EditSourceFolder->SetText(platform::ReadProfileString(settingsPath_, kConfiguration, kSourceFolderKey, ""));
    EditResultFolder->SetText(platform::ReadProfileString(settingsPath_, kConfiguration, kResultFolderKey, ""));
    Engine.CharsPerLine = platform::ParseWholeNumber(
                              platform::ReadProfileString(settingsPath_, kOptions, kCharsPerLineKey, ""))
                              .value_or(kDefaultCharsPerLine);

    LoadLanguage(LanguageName);
    if (platform::FolderExists(EditSourceFolder->Text()))
        FileListBoxFiles->SetFolder(EditSourceFolder->Text());
    EditSourceFolder->SetText(ProgramFolder);
    EditResultFolder->SetText(ProgramFolder);
    EditCharPerLine->setText(QString::number(Engine.CharsPerLine.load()));
}

void TForm1::FormDestroy()
{
    if (settingsPath_.empty())
        return;
    // A settings file in the user's configuration folder may need its folder.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(FolderPartOf(settingsPath_)), ignored);
    platform::WriteProfileString(settingsPath_, kOptions, kLanguageKey, LanguageName);
    platform::WriteProfileString(settingsPath_, kConfiguration, kSourceFolderKey, EditSourceFolder->Text());
    platform::WriteProfileString(settingsPath_, kConfiguration, kResultFolderKey, EditResultFolder->Text());
    platform::WriteProfileString(settingsPath_, kOptions, kCharsPerLineKey, std::to_string(Engine.CharsPerLine.load()));
}

void TForm1::MExitClick() { close(); }

void TForm1::closeEvent(QCloseEvent* event)
{
    StopForClosing();
    event->accept();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - frameGeometry().center() + pos());
}

// ---------------------------------------------------------------------------
// Batch run
// ---------------------------------------------------------------------------

void TForm1::ButtonConvertClick()
{
    Converting = !Converting;
    if (Converting) {
        ButtonConvert->setText(texts::Shown(texts::Local(texts::kStopCaption)));
        if (CurrentSearch) {
            // The stopped run's worker is still finishing its file.
            startHeld_ = true;
            return;
        }
        StartRun();
    } else {
        startHeld_ = false;
        CutOffRun();
        FinishConversion();
    }
}

void TForm1::StartRun()
{
    runFileNames_.clear();
    Engine.BeginRun(EditSourceFolder->Text());
    link_ = std::make_shared<RunLink>(doorbell_);
    std::shared_ptr<RunLink> link = link_;
    QObject* doorbell = doorbell_;
    // The worker: the walk, then the completion step on the GUI thread. A
    // file error ends the run with the error shown instead of the summary.
    // Its last act announces its end, upon which the window waits for it.
    CurrentSearch = std::make_unique<Search>(
        [this, link] {
            try {
                Engine.ConvertFolders();
                if (!link->IsCutOff())
                    link->RunOnGui([this, link] { CompleteRun(link); });
            } catch (const std::exception& error) {
                link->RunOnGui([this, message = std::string(error.what())] { FailConversion(message); });
            }
        },
        [doorbell] { QCoreApplication::postEvent(doorbell, new QEvent(QEvent::User)); });
    CurrentSearch->Started = true;
    CurrentSearch->Start();
}

void TForm1::CutOffRun()
{
    if (!CurrentSearch)
        return;
    if (CurrentSearch->Started && !link_->IsCutOff()) {
        link_->CutOff(CurrentView());
        ButtonConvert->setEnabled(false);
    }
}

void TForm1::OnDoorbell()
{
    if (std::shared_ptr<RunLink> link = link_) // kept while its step runs
        Guard([&] { link->RunHandedStep(); });
    if (CurrentSearch && CurrentSearch->Ended())
        ReleaseWorker();
}

void TForm1::ReleaseWorker()
{
    CurrentSearch->Join();
    CurrentSearch.reset();
    link_.reset();
    ButtonConvert->setEnabled(true);
    if (startHeld_) {
        startHeld_ = false;
        StartRun();
    }
}

// Stops a run as a press would, then waits for its worker: cut off, the
// worker waits for nothing on this thread.
void TForm1::StopForClosing()
{
    startHeld_ = false;
    if (Converting) {
        Converting = false;
        CutOffRun();
        FinishConversion();
    }
    CutOffRun(); // a worker that was stopped before, or is completing

    if (CurrentSearch) {
        CurrentSearch->Join();
        CurrentSearch.reset();
        link_.reset();
        ButtonConvert->setEnabled(true);
    }
}

bool TForm1::WorkerWaiting() const { return link_ && link_->HasHandedStep(); }

void TForm1::CompleteRun(const std::shared_ptr<RunLink>& link)
{
    // Presses waiting in the queue come first; one that stops the run has
    // already made the window idle.
    const QPointer<TForm1> alive(this);
    QCoreApplication::processEvents();
    if (alive && !link->IsCutOff())
        FinishConversion();
}

void TForm1::ReturnToIdle()
{
    Converting = false;
    ProgressBar1->setValue(0);
    EditSourceFolder->SetText(Engine.SourceRoot);
    EditResultFolder->SetText(Engine.SourceRoot);
    FileListBoxFiles->Reread();
    ButtonConvert->setText(texts::Shown(texts::Local(texts::kConvertCaption)));
}

void TForm1::FinishConversion()
{
    ReturnToIdle();
    if (CheckBoxSubfolders->isChecked())
        SetStatus(texts::Summary(Engine.FileCount, Engine.FolderCount));
}

void TForm1::FailConversion(const std::string& error)
{
    ReturnToIdle();
    SetStatus(texts::Local(texts::kRunFailed) + error);
}

WindowView TForm1::CurrentView() const
{
    WindowView view;
    view.fileNames = runFileNames_;
    view.sourceFolderText = EditSourceFolder->Text();
    view.resultFolderText = EditResultFolder->Text();
    view.direction = DirectionOf(RadioGroupConvertOptions->ItemIndex());
    view.subfoldersChecked = CheckBoxSubfolders->isChecked();
    view.progressMaximum = ProgressBar1->maximum();
    view.caption = texts::FromShown(windowTitle());
    return view;
}

void TForm1::SetStatus(const std::string& text)
{
    statusText_ = text;
    StatusLabel->setText(texts::Shown(text));
}

// ---------------------------------------------------------------------------
// Folders, file list, line width
// ---------------------------------------------------------------------------

std::string TForm1::ChooseFolder()
{
    return picker_->ChooseFolder(this, texts::Shown(texts::Local(texts::kPickerTitle)));
}

void TForm1::ButtonSourceFolderClick()
{
    const std::string path = ChooseFolder();
    if (path.empty())
        return;
    EditSourceFolder->SetText(path);
    EditSourceFolder->SetText(EditSourceFolder->Text() + platform::kPathSeparator);
    EditResultFolder->SetText(path);
    EditResultFolder->SetText(EditResultFolder->Text() + platform::kPathSeparator);
}

void TForm1::ButtonResultFolderClick()
{
    const std::string path = ChooseFolder();
    if (path.empty())
        return;
    EditResultFolder->SetText(path);
    EditResultFolder->SetText(EditResultFolder->Text() + platform::kPathSeparator);
}

void TForm1::EditSourceFolderChange()
{
    const std::string& folder = EditSourceFolder->Text();
    if (platform::FolderExists(folder))
        FileListBoxFiles->SetFolder(folder);
    else
        FileListBoxFiles->Empty();
}

void TForm1::EditCharPerLineChange()
{
    const std::string text = texts::FromShown(EditCharPerLine->text());
    if (text.empty())
        return;
    const std::optional<std::int32_t> width = platform::ParseWholeNumber(text);
    if (!width)
        throw std::invalid_argument("'" + text + "' is not a valid whole number");
    Engine.CharsPerLine = *width;
}

void TForm1::FileListBoxFilesClick() {}

// ---------------------------------------------------------------------------
// Language and About box
// ---------------------------------------------------------------------------

void TForm1::LoadLanguage(const std::string& name)
{
    MLangEnglish->setChecked(name == kEnglish);
    MLangRussian->setChecked(name == kRussian);
    // The file may be missing or unreadable: then it reads as one without
    // keys and every text stays as it is.
    const std::string path = ProgramFolder + kLanguageFolder + platform::kPathSeparator + name + kLanguageExtension;
    for (const LanguageText& text : kLanguageTexts) {
        if (text.ofAboutBox && !AboutBox)
            continue;
        text.set(*this, platform::ReadProfileString(path, kInterface, text.key, text.get(*this)));
    }
}

void TForm1::MLangEnglishClick()
{
    LanguageName = kEnglish;
    LoadLanguage(LanguageName);
}

void TForm1::MLangRussianClick()
{
    LanguageName = kRussian;
    LoadLanguage(LanguageName);
}

void TForm1::MAboutClick()
{
    LoadLanguage(LanguageName);
    if (AboutBox)
        AboutBox->exec();
}

// ---------------------------------------------------------------------------
// engine::WindowPort
// ---------------------------------------------------------------------------

// Runs `onGui` on the GUI thread and returns its answer. For a run that has
// been cut off the answer comes from the window as it stood at the stop.
template <class R, class OnGui, class FromView>
R TForm1::Ask(OnGui onGui, FromView fromView)
{
    if (std::this_thread::get_id() == guiThread_)
        return onGui();
    const std::shared_ptr<RunLink> link = link_;
    auto answer = std::make_shared<std::optional<R>>();
    if (link->RunOnGui([answer, onGui] { *answer = onGui(); }) && answer->has_value())
        return std::move(**answer);
    return fromView(link->Frozen());
}

// Runs `onGui` on the GUI thread; nothing for a run that has been cut off.
template <class OnGui>
void TForm1::Tell(OnGui onGui)
{
    if (std::this_thread::get_id() == guiThread_)
        onGui();
    else
        link_->RunOnGui(onGui);
}

std::int32_t TForm1::FileListCount()
{
    // A folder's pass begins here: the names it converts are the list's
    // names now, whatever the list shows later in the pass.
    return Ask<std::int32_t>(
        [this] {
            runFileNames_ = FileListBoxFiles->Names();
            return static_cast<std::int32_t>(runFileNames_.size());
        },
        [](const WindowView& v) { return static_cast<std::int32_t>(v.fileNames.size()); });
}

std::optional<std::string> TForm1::FileListName(std::int32_t index)
{
    auto nameIn = [index](const platform::StringList& names) -> std::optional<std::string> {
        if (index < 0 || static_cast<std::size_t>(index) >= names.size())
            return std::nullopt;
        return names[static_cast<std::size_t>(index)];
    };
    return Ask<std::optional<std::string>>([this, nameIn] { return nameIn(runFileNames_); },
                                           [nameIn](const WindowView& v) { return nameIn(v.fileNames); });
}

bool TForm1::FileListHolds(const std::string& name)
{
    auto holds = [name](const platform::StringList& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    return Ask<bool>([this, holds] { return holds(runFileNames_); },
                     [holds](const WindowView& v) { return holds(v.fileNames); });
}

std::string TForm1::SourceFolderText()
{
    return Ask<std::string>([this] { return EditSourceFolder->Text(); },
                            [](const WindowView& v) { return v.sourceFolderText; });
}

void TForm1::EnterFolder(const std::string& folder)
{
    Tell([this, folder] {
        EditSourceFolder->SetText(folder);
        EditResultFolder->SetText(folder);
    });
}

std::string TForm1::ResultFolderText()
{
    return Ask<std::string>([this] { return EditResultFolder->Text(); },
                            [](const WindowView& v) { return v.resultFolderText; });
}

engine::Direction TForm1::Direction()
{
    return Ask<engine::Direction>([this] { return DirectionOf(RadioGroupConvertOptions->ItemIndex()); },
                                  [](const WindowView& v) { return v.direction; });
}

bool TForm1::SubfoldersChecked()
{
    return Ask<bool>([this] { return CheckBoxSubfolders->isChecked(); },
                     [](const WindowView& v) { return v.subfoldersChecked; });
}

// The window has no readable-text control yet: the plain conversion.
bool TForm1::ReadableText() { return false; }

std::int32_t TForm1::ProgressMaximum()
{
    return Ask<std::int32_t>([this] { return static_cast<std::int32_t>(ProgressBar1->maximum()); },
                             [](const WindowView& v) { return v.progressMaximum; });
}

std::string TForm1::WindowCaption()
{
    return Ask<std::string>([this] { return texts::FromShown(windowTitle()); },
                            [](const WindowView& v) { return v.caption; });
}

void TForm1::SetStatusText(const std::string& text)
{
    Tell([this, text] { SetStatus(text); });
}

void TForm1::SetProgressPosition(std::int32_t position)
{
    Tell([this, position] { ProgressBar1->setValue(position); });
}

bool TForm1::StopRequested() { return link_ && link_->IsCutOff(); }

void TForm1::ReportSkipped(const engine::SkippedConversion& skipped)
{
    Tell([this, line = engine::DescribeSkip(skipped)] { SetStatus(line); });
}
