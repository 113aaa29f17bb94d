/*
 * Gathers the conversion settings from the main window's controls and pushes them to the preview
 * each time one of those controls signals a change. Both the first display in Open() and the later
 * ones in Update() take their settings from Current(), so they agree on what a run would do. Until
 * the first Open() there is no preview: Update() then does nothing and SetTexts() only keeps the
 * words for later.
 */
#include "PreviewAndDrop.h"

#include "Controls.h"
#include "FolderDrop.h"
#include "PreviewWindow.h"
#include "Texts.h"
#include "GuiRunPort.h"
#include "ui_Verdalo1.h"

PreviewAndDrop::PreviewAndDrop(QMainWindow& window, const Ui::TForm1& ui, GuiRunPort& port, TakeFolder takeFolder)
    : QObject(&window), window_(window), ui_(ui), port_(port)
{
    connect(ui_.EditCharPerLine, &QLineEdit::textChanged, this, &PreviewAndDrop::Update);
    for (QRadioButton* item : {ui_.RadioHtmlToText, ui_.RadioTextToHtml})
        connect(item, &QRadioButton::toggled, this, [this](bool on) {
            // A switch makes the button going off emit toggled too; reacting only to the one going
            // on gives one update per switch.
            if (on)
                Update();
        });
    for (QCheckBox* box : {ui_.CheckBoxReadable, ui_.CheckBoxArticle, ui_.CheckBoxMarkdownOutput,
                           ui_.CheckBoxMarkdownInput})
        connect(box, &QCheckBox::toggled, this, &PreviewAndDrop::Update);
    connect(&window_, &QWidget::windowTitleChanged, this, &PreviewAndDrop::Update); // a page's generator line
    new FolderDrop(window_, std::move(takeFolder));
}

void PreviewAndDrop::Open()
{
    const QModelIndex current = ui_.FileListBoxFiles->currentIndex();
    const FileListBox& list = *ui_.FileListBoxFiles;
    if (!current.isValid() || current.row() >= list.Count())
        return;
    if (!preview_) {
        preview_ = new PreviewWindow(&window_);
        // Words set before the window existed were kept in texts_; they must be in place before
        // ShowFile() builds the title and the note.
        preview_->SetTexts(texts_);
    }
    // Reads the file again on each Open(), so a change on disk is picked up; Update() only
    // reconverts the bytes already read.
    preview_->ShowFile(list.Folder(), list.Name(current.row()), Current());
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
}

engine::ConversionSettings PreviewAndDrop::Current() const
{
    engine::ConversionSettings settings;
    // The controls, not the run's mirror: after a stop that one stays
    // frozen until the next run.
    settings.direction = DirectionOfItem(ui_.RadioGroupConvertOptions->ItemIndex());
    settings.charsPerLine = port_.CharsPerLine();
    settings.readable = ui_.CheckBoxReadable->isChecked();
    settings.article = ui_.CheckBoxArticle->isChecked();
    // Each direction has its own Markdown box. Toggling the other direction's box yields equal
    // settings, which SetSettings() ignores.
    settings.markdown = settings.direction == engine::Direction::TextToHtml ? ui_.CheckBoxMarkdownInput->isChecked()
                                                                            : ui_.CheckBoxMarkdownOutput->isChecked();
    settings.caption = texts::FromShown(window_.windowTitle());
    return settings;
}

void PreviewAndDrop::SetTexts(const PreviewTexts& texts)
{
    texts_ = texts;
    if (preview_)
        preview_->SetTexts(texts_);
}

void PreviewAndDrop::Update()
{
    if (preview_)
        preview_->SetSettings(Current());
}
