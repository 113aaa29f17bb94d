#pragma once
// Helpers of the window tests: the answers of the two dialogs, the
// controls of a window, and a window started from a given program folder.
// Folders of files and the file store that can hold the worker inside a
// file are those of all the tests (tests/support).
#include "app/Dialogs.h"
#include "app/Verdalo1.h"
#include "engine/FileStore.h"

#include "../support/TempFolder.h"
#include "../support/TestStore.h"

#include <QString>

class FileListBox;
class FilterComboBox;
class FolderEdit;
class RadioGroup;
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

#include <memory>
#include <string>
#include <vector>

using test_support::Exists;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::TestStore;

// Answers the folder dialog with whatever the test set last.
class ScriptedPicker final : public FolderPicker {
public:
    std::string ChooseFolder(QWidget* owner, const QString& title) override;
    void SetNextAnswer(const std::string& folder) { answer_ = folder; }
    std::vector<QString> titles; // the title of every question asked
private:
    std::string answer_;
};

// Keeps the errors a window shows.
class ErrorRecorder final : public ErrorDisplay {
public:
    void ShowError(QWidget* owner, const std::string& text) override;
    std::vector<std::string> shown;
};

// The controls of a main window, found by their object names, as the user
// sees and handles them.
struct WindowControls {
    explicit WindowControls(const QWidget& window);
    QWidget* ClientArea;
    QGroupBox* GroupBoxFolders;
    QLabel* LabelSourceFolder;
    FolderEdit* EditSourceFolder;
    QPushButton* ButtonSourceFolder;
    QLabel* LabelResultFolder;
    FolderEdit* EditResultFolder;
    QPushButton* ButtonResultFolder;
    QCheckBox* CheckBoxIntoTarget;
    QGroupBox* GroupBoxSourceFiles;
    FilterComboBox* FilterComboBox1;
    FileListBox* FileListBoxFiles;
    QLabel* LabelCharPerLine;
    QLineEdit* EditCharPerLine;
    RadioGroup* RadioGroupConvertOptions;
    QRadioButton* RadioHtmlToText;
    QRadioButton* RadioTextToHtml;
    QCheckBox* CheckBoxSubfolders;
    QCheckBox* CheckBoxReadable;
    QCheckBox* CheckBoxArticle;
    QCheckBox* CheckBoxMarkdownOutput;
    QCheckBox* CheckBoxMarkdownInput;
    QPushButton* ButtonConvert;
    QProgressBar* ProgressBar1;
    QStatusBar* StatusBar1;
    QLabel* StatusLabel;
    QMenuBar* MainMenu1;
    QMenu* MFile;
    QAction* MExit;
    QAction* MPreview;
    QMenu* MSettings;
    QMenu* MLanguage;
    QAction* MLangEnglish;
    QAction* MLangRussian;
    QMenu* MHelp;
    QAction* MAbout;
};

// A window whose executable stands in `programFolder` (so its settings file
// is programFolder/verdalo.ini), with the test's dialogs, after FormCreate().
struct TestWindow {
    explicit TestWindow(const std::string& programFolder, engine::FileStore& files = engine::DiskFiles());
    TForm1* operator->() const { return form.get(); }
    ScriptedPicker picker;
    ErrorRecorder errors;
    std::unique_ptr<TForm1> form;
    WindowControls ui;
};

// Spins without handling events until `done` holds or ten seconds pass; for
// waiting on the worker while the GUI thread must stay out of the event loop.
template <class Done>
bool WaitWithoutEvents(Done done);

// The test classes, each run by main().
int RunWindowLookTest(int argc, char** argv);
int RunSettingsTest(int argc, char** argv);
int RunFolderChoiceTest(int argc, char** argv);
int RunBatchRunTest(int argc, char** argv);
int RunLanguageTest(int argc, char** argv);
int RunAboutBoxTest(int argc, char** argv);
int RunPreviewTest(int argc, char** argv);
int RunFolderDropTest(int argc, char** argv);
int RunSessionEndTest(int argc, char** argv);

#include <chrono>
#include <thread>

template <class Done>
bool WaitWithoutEvents(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
