#include "Verdalo1.h"

#include "About.h"
#include "AppSettings.h"
#include "Controls.h"
#include "InterfaceLanguage.h"
#include "PreviewAndDrop.h"
#include "Texts.h"
#include "platform/Paths.h"
#include "platform/WholeNumber.h"
#include "ui_Verdalo1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>

#include <exception>
#include <stdexcept>

TForm1* Form1 = nullptr;

namespace {

constexpr const char* kEnglish = "English";
constexpr const char* kRussian = "Russian";

std::string FolderPartOf(const std::string& path)
{
    const std::size_t separator = path.rfind(platform::kPathSeparator);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------

TForm1::TForm1(engine::FileStore& files, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()), port_(*this), engine_(port_, files),
      run_(*this, port_, engine_), executablePath_(platform::ExecutablePath())
{
    ui_->setupUi(this);
    setWindowTitle(texts::Shown(texts::Local(texts::kWindowTitle)));

    // A fixed frame with a minimise box and no maximise box; the client
    // area below the menu bar is 362 x 377, the status bar its last 19 rows
    // (three rows more than the plain window, for the readable-text,
    // article and Markdown boxes, and one more for the into-target box).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    setWindowIcon(VerdaloIcon());
    for (QLabel* label : {ui_->LabelSourceFolder, ui_->LabelResultFolder, ui_->LabelCharPerLine})
        label->setMinimumWidth(label->width());
    ui_->EditCharPerLine->setValidator(new TypedLengthLimit(3, ui_->EditCharPerLine));
    statusLabel_ = new QLabel(ui_->StatusBar1);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
    ui_->StatusBar1->addWidget(statusLabel_, 1);
    ui_->StatusBar1->setFixedHeight(19);
    ui_->ClientArea->setFixedSize(362, 358);
    setFixedSize(362, ui_->MainMenu1->sizeHint().height() + 377);

    Wire();
    // The file list's mask comes with the first entry of the filter list.
    ui_->FilterComboBox1->SetFilter(texts::Local(texts::kFilterList));

    if (!Form1)
        Form1 = this;
}

// Every control change reaches the mirror in its own handler, before any
// other event is handled, so a run reads it from its next read on.
void TForm1::Wire()
{
    auto on = [this](auto* sender, auto signal, auto handler) {
        connect(sender, signal, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
    };
    on(ui_->EditSourceFolder, &FolderEdit::Changed, &TForm1::EditSourceFolderChange);
    on(ui_->EditCharPerLine, &QLineEdit::textChanged, &TForm1::EditCharPerLineChange);
    on(ui_->ButtonSourceFolder, &QPushButton::clicked, &TForm1::ButtonSourceFolderClick);
    on(ui_->ButtonResultFolder, &QPushButton::clicked, &TForm1::ButtonResultFolderClick);
    on(ui_->ButtonConvert, &QPushButton::clicked, &TForm1::ButtonConvertClick);
    on(ui_->FileListBoxFiles, &QListView::doubleClicked, &TForm1::FileListBoxFilesDblClick);
    on(ui_->MPreview, &QAction::triggered, &TForm1::MPreviewClick);
    on(ui_->MExit, &QAction::triggered, &TForm1::MExitClick);
    on(ui_->MLangEnglish, &QAction::triggered, &TForm1::MLangEnglishClick);
    on(ui_->MLangRussian, &QAction::triggered, &TForm1::MLangRussianClick);
    on(ui_->MAbout, &QAction::triggered, &TForm1::MAboutClick);

    connect(ui_->EditResultFolder, &FolderEdit::Changed, this,
            [this] { port_.SetResultFolderText(ui_->EditResultFolder->Text()); });
    connect(ui_->FilterComboBox1, &FilterComboBox::MaskChosen, this, [this](const std::string& mask) {
        port_.SetMask(mask);
        ShowFolderView();
    });
    // The Markdown box of the direction chosen shows: Markdown output of
    // HTML to text, Markdown input of text to HTML; each keeps its state.
    for (QRadioButton* item : {ui_->RadioHtmlToText, ui_->RadioTextToHtml})
        connect(item, &QRadioButton::toggled, this, [this] {
            const engine::Direction direction = DirectionOfItem(ui_->RadioGroupConvertOptions->ItemIndex());
            ui_->CheckBoxMarkdownOutput->setVisible(direction != engine::Direction::TextToHtml);
            ui_->CheckBoxMarkdownInput->setVisible(direction == engine::Direction::TextToHtml);
            port_.SetDirection(direction);
        });
    ui_->CheckBoxMarkdownInput->setVisible(false);
    // After the handlers above, which the preview's settings come from.
    previewAndDrop_ = new PreviewAndDrop(*this, *ui_, port_, [this](const std::string& folder) {
        Guard([this, &folder] { TakeSourceFolder(folder); });
    });
    connect(ui_->CheckBoxSubfolders, &QCheckBox::toggled, this, [this](bool on) { port_.SetSubfolders(on); });
    // The article is a part of the readable text: ticking its box ticks
    // that one, clearing the readable-text box clears it. The readable-text
    // box reaches the mirror first when both are ticked and last when both
    // are cleared, so a run never reads the article box on alone.
    connect(ui_->CheckBoxReadable, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            ui_->CheckBoxArticle->setChecked(false);
        port_.SetReadable(on);
    });
    connect(ui_->CheckBoxArticle, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui_->CheckBoxReadable->setChecked(true);
        port_.SetArticle(on);
    });
    connect(ui_->CheckBoxMarkdownOutput, &QCheckBox::toggled, this, [this](bool on) { port_.SetMarkdownOutput(on); });
    connect(ui_->CheckBoxMarkdownInput, &QCheckBox::toggled, this, [this](bool on) { port_.SetMarkdownInput(on); });
    connect(this, &QWidget::windowTitleChanged, this,
            [this](const QString& title) { port_.SetCaption(texts::FromShown(title)); });

    port_.SetDirection(DirectionOfItem(ui_->RadioGroupConvertOptions->ItemIndex()));
    port_.SetSubfolders(ui_->CheckBoxSubfolders->isChecked());
    port_.SetReadable(ui_->CheckBoxReadable->isChecked());
    port_.SetArticle(ui_->CheckBoxArticle->isChecked());
    port_.SetMarkdownOutput(ui_->CheckBoxMarkdownOutput->isChecked());
    port_.SetMarkdownInput(ui_->CheckBoxMarkdownInput->isChecked());
    port_.SetProgressMaximum(ui_->ProgressBar1->maximum()); // the range never changes
    port_.SetCaption(texts::FromShown(windowTitle()));
}

TForm1::~TForm1()
{
    run_.Close();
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
    programFolder_ = FolderPartOf(executablePath_);
    new TAboutBox(this);

    const AppSettings settings(executablePath_, settingsPathOverride_);
    settingsPath_ = settings.Path();
    const SavedSettings saved = settings.Read();
    languageName_ = saved.language;
    ui_->EditSourceFolder->SetText(saved.sourceFolder);
    ui_->EditResultFolder->SetText(saved.resultFolder);
    port_.SetCharsPerLine(saved.charsPerLine);
    ui_->CheckBoxReadable->setChecked(saved.readable);
    ui_->CheckBoxArticle->setChecked(saved.article);
    ui_->CheckBoxMarkdownOutput->setChecked(saved.markdownOutput);
    ui_->CheckBoxMarkdownInput->setChecked(saved.markdownInput);
    ui_->CheckBoxIntoTarget->setChecked(saved.intoTarget);

    LoadLanguage(languageName_);
    ui_->EditSourceFolder->SetText(programFolder_);
    ui_->EditResultFolder->SetText(programFolder_);
    ui_->EditCharPerLine->setText(QString::number(port_.CharsPerLine()));
}

void TForm1::FormDestroy()
{
    SavedSettings saved;
    saved.language = languageName_;
    saved.sourceFolder = ui_->EditSourceFolder->Text();
    saved.resultFolder = ui_->EditResultFolder->Text();
    saved.charsPerLine = port_.CharsPerLine();
    saved.readable = ui_->CheckBoxReadable->isChecked();
    saved.article = ui_->CheckBoxArticle->isChecked();
    saved.markdownOutput = ui_->CheckBoxMarkdownOutput->isChecked();
    saved.markdownInput = ui_->CheckBoxMarkdownInput->isChecked();
    saved.intoTarget = ui_->CheckBoxIntoTarget->isChecked();
    AppSettings(executablePath_, settingsPath_.empty() ? settingsPathOverride_ : settingsPath_).Write(saved);
}

void TForm1::MExitClick() { close(); }

void TForm1::closeEvent(QCloseEvent* event)
{
    run_.Close();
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

void TForm1::ButtonConvertClick() { run_.Press(); }

void TForm1::FinishConversion() { run_.Finish(); }

void TForm1::ShowRunning() { ui_->ButtonConvert->setText(texts::Shown(texts_.stopCaption)); }

void TForm1::ShowFinished()
{
    ReturnToIdle();
    const std::string status = texts_.EndOfRun(ui_->CheckBoxSubfolders->isChecked(), engine_.FileCount,
                                               engine_.FolderCount, port_.SkippedCount(),
                                               engine_.UnreadableFolderCount);
    if (!status.empty())
        SetStatus(status);
}

void TForm1::ShowFailed(const std::string& error)
{
    ReturnToIdle();
    SetStatus(texts_.runFailed + error);
    // The error names a whole path: the status bar may be too narrow for it.
    statusLabel_->setToolTip(texts::Shown(statusText_));
}

void TForm1::EnableConvert(bool enabled) { ui_->ButtonConvert->setEnabled(enabled); }

std::string TForm1::RunSource() { return ui_->EditSourceFolder->Text(); }

std::string TForm1::RunTarget()
{
    return ui_->CheckBoxIntoTarget->isChecked() ? ui_->EditResultFolder->Text() : std::string();
}

void TForm1::RunCompleted()
{
    // Presses waiting in the queue come first; one that stops the run has
    // already made the window idle.
    const QPointer<TForm1> alive(this);
    QCoreApplication::processEvents();
    if (alive)
        run_.Completed();
}

void TForm1::ShowProgress(std::int32_t position)
{
    // A progress bar repaints itself at once, to the screen, for a new
    // position: for each file of a run. With its updates off for the step,
    // it is painted once, with the status bar, when the event loop paints
    // next; every position is still set (valueChanged) in turn.
    QProgressBar* bar = ui_->ProgressBar1;
    if (bar->value() == position)
        return;
    bar->setUpdatesEnabled(false);
    bar->setValue(position);
    bar->setUpdatesEnabled(true);
}

void TForm1::ReturnToIdle()
{
    ui_->ProgressBar1->setValue(0);
    // The mirror may hold a folder the stopped walk entered and the window
    // never showed: both follow the run's source folder, but for the target
    // folder of a run into its tree, which the run left as it was.
    const std::string& root = engine_.SourceRoot;
    ui_->EditSourceFolder->SetText(root);
    if (port_.Folders().sourceText != root)
        port_.SetSourceFolderText(root);
    if (engine_.IntoFolder.empty()) {
        ui_->EditResultFolder->SetText(root);
        port_.SetResultFolderText(root);
    }
    port_.Reread();
    ShowFolderView();
    ui_->ButtonConvert->setText(texts::Shown(texts_.convertCaption));
}

void TForm1::SetStatus(const std::string& text)
{
    statusText_ = text;
    statusLabel_->setText(texts::Shown(text));
    statusLabel_->setToolTip(QString());
}

// ---------------------------------------------------------------------------
// Folders, file list, line width
// ---------------------------------------------------------------------------

void TForm1::ShowFolderView()
{
    const FolderView view = port_.Folders();
    {
        // The mirror already holds these texts: no change reaction.
        const QSignalBlocker quietSource(ui_->EditSourceFolder);
        const QSignalBlocker quietResult(ui_->EditResultFolder);
        ui_->EditSourceFolder->SetText(view.sourceText);
        ui_->EditResultFolder->SetText(view.resultText);
    }
    ui_->FileListBoxFiles->Show(view.listFolder, view.mask, view.names, view.namesVersion);
}

std::string TForm1::ChooseFolder()
{
    return picker_->ChooseFolder(this, texts::Shown(texts_.pickerTitle));
}

void TForm1::ButtonSourceFolderClick()
{
    const std::string path = ChooseFolder();
    if (!path.empty())
        TakeSourceFolder(path);
}

void TForm1::TakeSourceFolder(const std::string& path)
{
    // A run converts the folder it started from: a new source folder stops
    // it first, as the Stop button does, and then takes its place.
    run_.StopRun();
    FolderEdit* source = ui_->EditSourceFolder;
    {
        // The folder is listed once, under the text it ends with: the text
        // without its separator names the same folder.
        const QSignalBlocker quiet(source);
        source->SetText(path);
    }
    source->SetText(source->Text() + platform::kPathSeparator);
    FolderEdit* result = ui_->EditResultFolder;
    result->SetText(path);
    result->SetText(result->Text() + platform::kPathSeparator);
}

void TForm1::ButtonResultFolderClick()
{
    const std::string path = ChooseFolder();
    if (path.empty())
        return;
    FolderEdit* result = ui_->EditResultFolder;
    result->SetText(path);
    result->SetText(result->Text() + platform::kPathSeparator);
}

void TForm1::EditSourceFolderChange()
{
    port_.SetSourceFolderText(ui_->EditSourceFolder->Text());
    ShowFolderView();
}

void TForm1::EditCharPerLineChange()
{
    const std::string text = texts::FromShown(ui_->EditCharPerLine->text());
    if (text.empty())
        return;
    const std::optional<std::int32_t> width = platform::ParseWholeNumber(text);
    if (!width)
        throw std::invalid_argument("'" + text + "' is not a valid whole number");
    port_.SetCharsPerLine(*width);
}

// ---------------------------------------------------------------------------
// Preview
// ---------------------------------------------------------------------------

void TForm1::FileListBoxFilesDblClick() { MPreviewClick(); }

void TForm1::MPreviewClick() { previewAndDrop_->Open(); }

PreviewWindow* TForm1::Preview() const { return previewAndDrop_->Window(); }

// ---------------------------------------------------------------------------
// Language and About box
// ---------------------------------------------------------------------------

void TForm1::LoadLanguage(const std::string& name)
{
    ui_->MLangEnglish->setChecked(name == kEnglish);
    ui_->MLangRussian->setChecked(name == kRussian);
    InterfaceLanguage(*this, AboutBox, texts_).Load(LanguageFilePath(programFolder_, name));
    port_.SetReportTexts(texts_);
    previewAndDrop_->SetTexts(texts_);
}

void TForm1::MLangEnglishClick()
{
    languageName_ = kEnglish;
    LoadLanguage(languageName_);
}

void TForm1::MLangRussianClick()
{
    languageName_ = kRussian;
    LoadLanguage(languageName_);
}

void TForm1::MAboutClick()
{
    LoadLanguage(languageName_);
    if (AboutBox)
        AboutBox->exec();
}
