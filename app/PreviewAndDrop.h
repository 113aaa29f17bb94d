#pragma once
// The main window's ways to a file outside a run: owns the preview window
// (made when it is first opened, freed with the main window), opens it on
// the file list's current name and keeps it following the direction, the
// width, the readable and article boxes and the caption; and takes a folder
// dropped on the main window from a file manager.
#include "app/PreviewWindow.h"
#include "engine/Conversion.h"

#include <QObject>

#include <functional>
#include <string>

namespace Ui {
class TForm1;
}
class GuiRunPort;
class QMainWindow;

class PreviewAndDrop final : public QObject {
public:
    using TakeFolder = std::function<void(const std::string& folder)>;
    // `ui` holds the controls of `window`; the width is the one `port`
    // holds. A dropped folder goes to `takeFolder`. Made after the window's
    // own handlers of these controls, so the preview sees their changes.
    PreviewAndDrop(QMainWindow& window, const Ui::TForm1& ui, GuiRunPort& port, TakeFolder takeFolder);

    // Shows the conversion of the file list's current name in the preview
    // window; no current name, nothing happens.
    void Open();
    // The preview window once it has been opened, otherwise nullptr.
    PreviewWindow* Window() const { return preview_; }
    // The preview's words (the interface language changed).
    void SetTexts(const PreviewTexts& texts);

private:
    // The conversion a run started now would make of a file.
    engine::ConversionSettings Current() const;
    void Update();

    QMainWindow& window_;
    const Ui::TForm1& ui_;
    GuiRunPort& port_;
    PreviewWindow* preview_ = nullptr;
    PreviewTexts texts_;
};
