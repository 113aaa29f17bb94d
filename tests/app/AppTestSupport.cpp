/*
 * Stands in for the parts of a main window that a test cannot click through, and gives the test
 * handles to the rest. The picker and the error recorder replace the modal dialogs, so a call that
 * would wait for the user returns at once and leaves a record. TestWindow builds the form, looks
 * up its controls by object name and only then runs FormCreate(), so the controls must exist once
 * the form is constructed.
 */
#include "AppTestSupport.h"

#include "app/Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <stdexcept>
#include <string>

std::string ScriptedPicker::ChooseFolder(QWidget*, const QString& title)
{
    titles.push_back(title);
    // The answer is not used up: later questions get the same folder until SetNextAnswer() changes
    // it, and an empty string before the first call.
    return answer_;
}

void ErrorRecorder::ShowError(QWidget*, const std::string& text) { shown.push_back(text); }

namespace {

// The child of `window` named `name`; a test that names a control the
// window does not have fails here.
template <class T>
T* Child(const QWidget& window, const char* name)
{
    // The search covers all descendants and matches type as well as name, so a control of another
    // type also gives null.
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::logic_error(std::string("the window has no control ") + name);
    return child;
}

} // namespace

// One token serves as member and object name: (QLabel, StatusLabel) becomes
// StatusLabel(Child<QLabel>(window, "StatusLabel")).
#define VERDALO_CONTROL(type, name) name(Child<type>(window, #name))
// The pointers are borrowed from the window and dangle once it is destroyed.
WindowControls::WindowControls(const QWidget& window)
    : VERDALO_CONTROL(QWidget, ClientArea), VERDALO_CONTROL(QGroupBox, GroupBoxFolders),
      VERDALO_CONTROL(QLabel, LabelSourceFolder), VERDALO_CONTROL(FolderEdit, EditSourceFolder),
      VERDALO_CONTROL(QPushButton, ButtonSourceFolder), VERDALO_CONTROL(QLabel, LabelResultFolder),
      VERDALO_CONTROL(FolderEdit, EditResultFolder), VERDALO_CONTROL(QPushButton, ButtonResultFolder),
      VERDALO_CONTROL(QCheckBox, CheckBoxIntoTarget), VERDALO_CONTROL(QGroupBox, GroupBoxSourceFiles), VERDALO_CONTROL(FilterComboBox, FilterComboBox1),
      VERDALO_CONTROL(FileListBox, FileListBoxFiles), VERDALO_CONTROL(QLabel, LabelCharPerLine),
      VERDALO_CONTROL(QLineEdit, EditCharPerLine), VERDALO_CONTROL(RadioGroup, RadioGroupConvertOptions),
      VERDALO_CONTROL(QRadioButton, RadioHtmlToText), VERDALO_CONTROL(QRadioButton, RadioTextToHtml),
      VERDALO_CONTROL(QCheckBox, CheckBoxSubfolders),
      VERDALO_CONTROL(QCheckBox, CheckBoxReadable), VERDALO_CONTROL(QCheckBox, CheckBoxArticle),
      VERDALO_CONTROL(QCheckBox, CheckBoxMarkdownOutput), VERDALO_CONTROL(QCheckBox, CheckBoxMarkdownInput),
      VERDALO_CONTROL(QPushButton, ButtonConvert),
      VERDALO_CONTROL(QProgressBar, ProgressBar1), VERDALO_CONTROL(QStatusBar, StatusBar1),
      VERDALO_CONTROL(QLabel, StatusLabel), VERDALO_CONTROL(QMenuBar, MainMenu1), VERDALO_CONTROL(QMenu, MFile),
      VERDALO_CONTROL(QAction, MExit), VERDALO_CONTROL(QAction, MPreview),
      VERDALO_CONTROL(QMenu, MSettings), VERDALO_CONTROL(QMenu, MLanguage),
      VERDALO_CONTROL(QAction, MLangEnglish), VERDALO_CONTROL(QAction, MLangRussian),
      VERDALO_CONTROL(QMenu, MHelp), VERDALO_CONTROL(QAction, MAbout)
{
}
#undef VERDALO_CONTROL

// The form is declared after the picker and the recorder, so it is destroyed before the objects it
// points to.
TestWindow::TestWindow(const std::string& programFolder, engine::FileStore& files)
    : form(std::make_unique<TForm1>(files)), ui(*form)
{
    form->SetExecutablePath(programFolder + "/verdalo");
    form->SetFolderPicker(&picker);
    form->SetErrorDisplay(&errors);
    form->FormCreate();
}
