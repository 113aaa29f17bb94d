#pragma once
// The main window: folders, file list, direction, line width and the
// subfolder switch of a batch run; the start and stop of runs; the settings
// file.
//
// A run's worker (Search) converts through the window's engine::Converter,
// which reads and writes the window only through engine::WindowPort. The
// window carries every such call out on its own thread while the worker
// waits (see Search.h). A stop cuts the run off at once: the window is idle
// again inside the press, nothing the stopped worker still asks for is
// carried out, and the worker, finishing the file under way, reads the window
// as it stood at the stop.
//
// After a stop the Convert button stays disabled until that worker has ended.
// A press that comes in that interval anyway (a queued click) is held: the
// button shows the stop caption and the new run begins as soon as the old
// worker has ended; a second press drops it. Nothing on the GUI thread ever
// waits for a worker, except the window's closing, which cuts the run off
// first so the worker cannot be waiting for the GUI thread.
//
// A run converts, in each folder, the names the file list showed when the
// folder's pass began (when the pass asks how many there are): the window
// keeps a copy of them for the pass. The list itself stays live, so a new
// filter list from a language change during a run, or another file type
// chosen by the user, shows at once and counts from the next folder on.
#include "app/Dialogs.h"
#include "engine/Converter.h"
#include "engine/FileStore.h"
#include "engine/WindowPort.h"
#include "platform/StringList.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <thread>

namespace Ui {
class TForm1;
}

class FileListBox;
class FilterComboBox;
class FolderEdit;
class RadioGroup;
class RunLink;
class Search;
class TAboutBox;
struct WindowView;

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

class TForm1 : public QMainWindow, public engine::WindowPort {
    Q_OBJECT
public:
    // Builds the controls and the fields; FormCreate() comes after.
    explicit TForm1(engine::FileStore& files = engine::DiskFiles(), QWidget* parent = nullptr);
    // Stops and waits for a run's worker, then runs FormDestroy(); an error
    // writing the settings is shown and the window goes all the same.
    ~TForm1() override;

    // --- Seams, set before FormCreate() ---
    // The executable the program folder and the settings file are found from.
    void SetExecutablePath(const std::string& path) { executablePath_ = path; }
    // Overrides the settings file's path (otherwise SettingsPathFor()).
    void SetSettingsPath(const std::string& path) { settingsPathOverride_ = path; }
    // Not owned; nullptr restores the real dialog.
    void SetFolderPicker(FolderPicker* picker);
    void SetErrorDisplay(ErrorDisplay* errors);

    // --- Start and end ---
    void FormCreate();
    void FormDestroy();
    void MExitClick();
    const std::string& SettingsPath() const { return settingsPath_; }

    // --- Batch run ---
    void ButtonConvertClick();
    void FinishConversion();
    // True from the start of a worker until the window has seen it end.
    bool WorkerAlive() const { return CurrentSearch != nullptr; }
    // True while the worker waits for the window to carry out a step.
    bool WorkerWaiting() const;

    // --- Folders, file list, line width ---
    std::string ChooseFolder();
    void ButtonSourceFolderClick();
    void ButtonResultFolderClick();
    void EditSourceFolderChange();
    void EditCharPerLineChange();
    void FileListBoxFilesClick();

    // --- Language and About box ---
    void LoadLanguage(const std::string& name);
    void MLangEnglishClick();
    void MLangRussianClick();
    void MAboutClick();

    // The status bar's text, bytes of the active code page.
    const std::string& StatusText() const { return statusText_; }
    void SetStatus(const std::string& text);

    // --- engine::WindowPort: called by the worker, carried out here ---
    std::int32_t FileListCount() override;
    std::optional<std::string> FileListName(std::int32_t index) override;
    bool FileListHolds(const std::string& name) override;
    std::string SourceFolderText() override;
    std::string ResultFolderText() override;
    void EnterFolder(const std::string& folder) override;
    engine::Direction Direction() override;
    bool SubfoldersChecked() override;
    bool ReadableText() override;
    std::int32_t ProgressMaximum() override;
    std::string WindowCaption() override;
    void SetStatusText(const std::string& text) override;
    void SetProgressPosition(std::int32_t position) override;
    bool StopRequested() override;
    void ReportSkipped(const engine::SkippedConversion& skipped) override;

    // --- Controls (owned by the window) ---
    QWidget* ClientArea;
    QGroupBox* GroupBoxFolders;
    QLabel* LabelSourceFolder;
    FolderEdit* EditSourceFolder;
    QPushButton* ButtonSourceFolder;
    QLabel* LabelResultFolder;
    FolderEdit* EditResultFolder;
    QPushButton* ButtonResultFolder;
    QGroupBox* GroupBoxSourceFiles;
    FilterComboBox* FilterComboBox1;
    FileListBox* FileListBoxFiles;
    QLabel* LabelCharPerLine;
    QLineEdit* EditCharPerLine;
    RadioGroup* RadioGroupConvertOptions;
    QRadioButton* RadioHtmlToText;
    QRadioButton* RadioTextToHtml;
    QCheckBox* CheckBoxSubfolders;
    QPushButton* ButtonConvert;
    QProgressBar* ProgressBar1;
    QStatusBar* StatusBar1;
    QLabel* StatusLabel; // the status bar's one text
    QMenuBar* MainMenu1;
    QMenu* MFile;
    QAction* MExit;
    QMenu* MSettings;
    QMenu* MLanguage;
    QAction* MLangEnglish;
    QAction* MLangRussian;
    QMenu* MHelp;
    QAction* MAbout;

    // --- Fields ---
    // The run's and the file's state (TextLines, FolderList, CharsPerLine,
    // SourceRoot, the counters, ...).
    engine::Converter Engine;
    bool Converting = false;
    std::string ProgramFolder;
    std::string LanguageName;
    std::unique_ptr<Search> CurrentSearch;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    template <class R, class OnGui, class FromView>
    R Ask(OnGui onGui, FromView fromView);
    template <class OnGui>
    void Tell(OnGui onGui);
    template <class Handler>
    void Guard(Handler handler);

    void StartRun();
    void CutOffRun();
    void OnDoorbell();
    void ReleaseWorker();
    void StopForClosing();
    void CompleteRun(const std::shared_ptr<RunLink>& link);
    void FailConversion(const std::string& error);
    void ReturnToIdle();
    WindowView CurrentView() const;

    std::unique_ptr<Ui::TForm1> ui_;
    QObject* doorbell_;
    std::shared_ptr<RunLink> link_; // the link of CurrentSearch
    platform::StringList runFileNames_; // the names the current folder's pass converts
    bool startHeld_ = false;        // a start waits for the old worker to end
    std::thread::id guiThread_;
    bool shownOnce_ = false;
    bool created_ = false;

    std::string executablePath_;
    std::string settingsPathOverride_;
    std::string settingsPath_;
    std::string statusText_;

    QtFolderPicker qtPicker_;
    MessageBoxErrors messageBoxes_;
    FolderPicker* picker_ = &qtPicker_;
    ErrorDisplay* errors_ = &messageBoxes_;
};

// The main window of the program (the first one created).
extern TForm1* Form1;
