#pragma once
// The main window: wires the controls of its form (owned privately) to the
// parts that do the work: the run's states and worker (RunController), the
// engine's window (GuiRunPort), the settings file (AppSettings), the
// interface language (InterfaceLanguage), and the preview window and folder
// drops (PreviewAndDrop). The engine's conversion state lives in its
// engine::Converter.
#include "app/Dialogs.h"
#include "app/GuiRunPort.h"
#include "app/InterfaceLanguage.h"
#include "app/RunController.h"
#include "engine/Conversion.h"
#include "engine/Converter.h"
#include "engine/FileStore.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

class PreviewAndDrop;
class PreviewWindow;
class QLabel;
class Search;

class TForm1 : public QMainWindow, private RunView, private RunWindow {
    Q_OBJECT
public:
    // Builds the controls and the parts; FormCreate() comes after.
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

    // --- State, for reading ---
    const std::string& SettingsPath() const { return settingsPath_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& LanguageName() const { return languageName_; }
    bool Converting() const { return run_.Converting(); }
    // True from the start of a worker until the window has seen it end.
    bool WorkerAlive() const { return run_.WorkerAlive(); }
    const Search* CurrentSearch() const { return run_.Worker(); }
    // The line width the edit box last took.
    std::int32_t CharsPerLine() { return port_.CharsPerLine(); }
    // The run's and the file's state (SourceRoot, FolderList, the counters,
    // TextLines, ...).
    const engine::Converter& Engine() const { return engine_; }
    // The status bar's text, bytes of the active code page.
    const std::string& StatusText() const { return statusText_; }
    // The engine's window: what a run reads of this window.
    GuiRunPort& Port() { return port_; }
    // The preview window once one has been opened (it stays until the main
    // window goes), otherwise nullptr.
    PreviewWindow* Preview() const;

    // --- Operations ---
    void FormCreate();
    void FormDestroy();
    std::string ChooseFolder();
    void LoadLanguage(const std::string& name);
    void SetStatus(const std::string& text);

public slots:
    void MExitClick();
    void ButtonConvertClick();
    void FinishConversion();
    void ButtonSourceFolderClick();
    void ButtonResultFolderClick();
    void EditSourceFolderChange();
    void EditCharPerLineChange();
    // Double click on a name of the file list, and the preview menu item:
    // the preview window shows the current name's conversion.
    void FileListBoxFilesDblClick();
    void MPreviewClick();
    void MLangEnglishClick();
    void MLangRussianClick();
    void MAboutClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    template <class Handler>
    void Guard(Handler handler);
    void Wire();
    // Shows the folder texts and the file list as the mirror holds them.
    void ShowFolderView();
    // The idle look: progress 0, folder texts back on the run's source
    // folder, the file list read again, the Convert caption.
    void ReturnToIdle();
    // What the Open button does with the folder the user chose.
    void TakeSourceFolder(const std::string& path);

    // RunView (the run's posted writes)
    void ShowFolders() override { ShowFolderView(); }
    void ShowStatus(const std::string& text) override { SetStatus(text); }
    void ShowProgress(std::int32_t position) override;
    void RunCompleted() override;
    void RunFailed(const std::string& error) override { run_.Failed(error); }
    void WorkerEnded() override { run_.WorkerEnded(); }

    // RunWindow (the run's states)
    void ShowRunning() override;
    void ShowFinished() override;
    void ShowFailed(const std::string& error) override;
    void EnableConvert(bool enabled) override;
    std::string RunSource() override;
    std::string RunTarget() override;

    std::unique_ptr<Ui::TForm1> ui_;
    GuiRunPort port_;
    engine::Converter engine_;
    RunController run_;

    std::string executablePath_;
    std::string settingsPathOverride_;
    std::string settingsPath_;
    std::string programFolder_;
    std::string languageName_;
    std::string statusText_;
    WindowTexts texts_; // of the interface language loaded last
    QLabel* statusLabel_ = nullptr;
    PreviewAndDrop* previewAndDrop_ = nullptr;
    bool shownOnce_ = false;
    bool created_ = false;

    QtFolderPicker qtPicker_;
    MessageBoxErrors messageBoxes_;
    FolderPicker* picker_ = &qtPicker_;
    ErrorDisplay* errors_ = &messageBoxes_;
};

// The main window of the program (the first one created).
extern TForm1* Form1;
