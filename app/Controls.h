#pragma once
// The main window's own kinds of controls: a folder box that keeps the exact
// bytes of its path, the file list of a folder under a mask, the file-type
// box that gives the file list its mask, and a radio group with an item
// index.
#include "platform/StringList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

#include <string>
#include <vector>

// A read-only box showing a folder path. Text() gives back exactly the bytes
// given to SetText(), whatever their encoding; the widget shows them decoded.
class FolderEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FolderEdit(QWidget* parent = nullptr);

    const std::string& Text() const { return text_; }
    // Emits Changed() when `text` differs from the current text; setting the
    // same text again is no change.
    void SetText(const std::string& text);

signals:
    void Changed();

private:
    std::string text_;
};

// The names of the plain files of one folder that match a ";"-separated
// mask (platform::ListMatchingFiles), kept as bytes.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    const std::string& Folder() const { return folder_; }
    const std::string& Mask() const { return mask_; }

    // Points the list at `folder` and reads its names.
    void SetFolder(const std::string& folder);
    // Takes `mask` and reads the names again.
    void SetMask(const std::string& mask);
    // Reads the names of the folder again (none while no folder is set).
    void Reread();
    // Empties the list; its folder and mask stay.
    void Empty();

    int Count() const { return static_cast<int>(names_.size()); }
    const std::string& Name(int index) const { return names_.at(static_cast<std::size_t>(index)); }
    const platform::StringList& Names() const { return names_; }

private:
    void Show(platform::StringList names);

    std::string folder_;
    std::string mask_;
    platform::StringList names_;
};

// The file-type box bound to a file list. Its filter is a "|"-separated list
// of pairs: the name shown, then that type's masks. Choosing an entry gives
// the bound list the entry's masks and re-reads it.
class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FilterComboBox(QWidget* parent = nullptr);

    void SetFileList(FileListBox* list) { fileList_ = list; }

    const std::string& Filter() const { return filter_; }
    // A filter that differs from the current one (ASCII case ignored)
    // rebuilds the entries and selects the first, which gives the file list
    // its masks; the same filter again changes nothing. A name without masks
    // gets "*.*".
    void SetFilter(const std::string& filter);
    // The masks of the selected entry; empty when there is none.
    std::string Mask() const;

private:
    void TakeEntry(int index);

    FileListBox* fileList_ = nullptr;
    std::string filter_;
    std::vector<std::string> masks_;
};

// A group box whose radio buttons (its direct children, in order) are its
// items; exactly one is selected.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);

    int ItemCount() const;
    // The index of the selected item, -1 when none is.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString Item(int index) const;
    void SetItem(int index, const QString& text);
};
