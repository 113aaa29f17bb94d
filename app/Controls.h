#pragma once
// The main window's own kinds of controls: a folder box that keeps the exact
// bytes of its path, the view of the file list, the file-type box that
// chooses the file list's mask, a radio group with an item index, and a
// limit of the length the user types.
#include "engine/WindowPort.h"
#include "platform/StringList.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QValidator>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The names of a file list, shared by the window's mirror, a run's worker
// and the view.
using FileNames = std::shared_ptr<const platform::StringList>;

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

// The names of a file list as rows; each name is decoded for display only
// when a row is shown, so a list of 100,000 names is set in one step.
class FileNamesModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileNamesModel(QObject* parent = nullptr);
    void SetNames(FileNames names);
    const FileNames& Names() const { return names_; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    FileNames names_;
};

// Shows a file list: its folder, its mask and the names of the folder's
// plain files that match the mask (the window reads them; the view only
// shows them).
class FileListBox : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    const std::string& Folder() const { return folder_; }
    const std::string& Mask() const { return mask_; }
    // Shows `names`; a list of the same reading (`version`) is not shown again.
    void Show(const std::string& folder, const std::string& mask, const FileNames& names, std::uint64_t version);

    int Count() const { return static_cast<int>(Names().size()); }
    const std::string& Name(int index) const { return Names().at(static_cast<std::size_t>(index)); }
    const platform::StringList& Names() const { return *model_.Names(); }

private:
    FileNamesModel model_;
    std::string folder_;
    std::string mask_;
    std::uint64_t version_ = 0;
    bool shown_ = false;
};

// The file-type box of the file list. Its filter is a "|"-separated list of
// pairs: the name shown, then that type's masks. Choosing an entry emits
// MaskChosen with the entry's masks.
class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FilterComboBox(QWidget* parent = nullptr);

    const std::string& Filter() const { return filter_; }
    // A filter that differs from the current one (ASCII case ignored)
    // rebuilds the entries and selects the first, which emits its masks;
    // the same filter again changes nothing. A name without masks
    // gets "*.*".
    void SetFilter(const std::string& filter);
    // The masks of the selected entry; empty when there is none.
    std::string Mask() const;

signals:
    void MaskChosen(const std::string& mask);

private:
    void TakeEntry(int index);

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

// Limits what the user types to `length` characters; texts the program sets
// are taken whole (QLineEdit::maxLength would cut them).
class TypedLengthLimit final : public QValidator {
public:
    TypedLengthLimit(int length, QObject* parent) : QValidator(parent), length_(length) {}
    State validate(QString& input, int&) const override { return input.size() <= length_ ? Acceptable : Invalid; }

private:
    int length_;
};

// The direction the item `index` of the direction group stands for (-1, no
// item selected: none).
engine::Direction DirectionOfItem(int index);
