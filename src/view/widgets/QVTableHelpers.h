#pragma once

// The kit of the game's few table screens (friends and gifts, received gifts, developer
// settings, language choice): table extensions that dequeue or make the game's cells
// under fixed reuse identifiers, a transparent table, one row inserted or deleted; a
// base table delegate that binds itself to one table; a delegate listing a dictionary;
// and two simple cells reporting their buttons' taps. Main thread only.

#include "platform/foundation/Services.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <string>
#include <vector>

class QVPersistableGameModel;

// Reuse identifiers of the game's cells.
inline constexpr const char* kQVBasicCellIdentifier = "KWGenericTableViewCell";
inline constexpr const char* kQVPlusMinusCellIdentifier = "QHPlusMinusTableCell";
inline constexpr const char* kQVFriendCellIdentifier = "QVFriendTableCell";
inline constexpr const char* kQVButtonCellIdentifier = "QHSimpleButtonCell";
inline constexpr const char* kQVFrameCellIdentifier = "QVFrameTableViewCell";

// The friend cell belongs to the social screens; until they register theirs, a plain
// default-style cell of the friend cell's identifier stands in.
class QVFriendTableCellServices : public platform::Object {
public:
    virtual Ref<platform::TableViewCell> makeFriendTableCell(const std::string& reuseIdentifier)
    {
        return makeRef<platform::TableViewCell>(platform::TableViewCellStyle::Default, reuseIdentifier);
    }
};

class LFrameTableViewCell;
class QHSimpleButtonTableViewCell;
class QVPlusMinusTableCell;

namespace UITableView {

// The cell the table dequeues for the key when it is a `Cell`, else a new `Cell` of the
// style with the key as its reuse identifier and no accessory.
template <typename Cell>
Ref<Cell> getOrCreateReusableTableCell_key_style(
    platform::TableView& table, const std::string& key, platform::TableViewCellStyle style)
{
    if (Ref<platform::TableViewCell> reused = table.dequeueReusableCellWithIdentifier(key)) {
        if (Ref<Cell> cell = platform::dynamicRefCast<Cell>(reused))
            return cell;
    }
    Ref<Cell> cell = makeRef<Cell>(style, key);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    return cell;
}
template <typename Cell> Ref<Cell> getOrCreateReusableTableCell_key(platform::TableView& table, const std::string& key)
{
    return getOrCreateReusableTableCell_key_style<Cell>(table, key, platform::TableViewCellStyle::Default);
}

// The plain text cell, its label in Helvetica 12 every time it is handed out.
Ref<platform::TableViewCell> getOrCreateReusableBasicCell(platform::TableView& table);
Ref<QVPlusMinusTableCell> getReusablePlusMinusCell(platform::TableView& table);
Ref<platform::TableViewCell> getReusableFriendTableCell(platform::TableView& table);
// The frame cell, of the subtitle style.
Ref<LFrameTableViewCell> getReusableFrameTableViewCell(platform::TableView& table);
Ref<QHSimpleButtonTableViewCell> getReusableButtonCell(platform::TableView& table);
// The cell dequeued under the layout's name, else the layout's root cell (none when the
// layout does not load or its root is no cell). The layout's cell must carry the
// layout's name as its reuse identifier to be reused.
Ref<platform::TableViewCell> reusableTableCellFromNib(platform::TableView& table, const std::string& nibName);
void setAsTransparentTable(platform::TableView& table);
// Inserts (add) or deletes one row of section 0, sliding to the left; the caller has
// changed the data first.
void updateIndexPath_add(platform::TableView& table, int32_t row, bool add);

} // namespace UITableView

// Both the table's delegate and its data source; answers an empty table of one section
// until a subclass says more. Holds the table it is bound to.
class QVTableDelegate : public platform::Object,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
public:
    ~QVTableDelegate() override;

    void bind(platform::TableView& table);
    void unbind();
    void reloadData();
    platform::TableView* tableView() const { return m_tableView.get(); }

    int32_t numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    int32_t tableView_numberOfRowsInSection(platform::TableView&, int32_t) override { return 0; }
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override
    {
        return {};
    }
    std::string tableView_titleForHeaderInSection(platform::TableView&, int32_t) override { return {}; }
    float tableView_heightForHeaderInSection(platform::TableView&, int32_t) override { return 0; }
    float tableView_heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return 18.0f; }
    void tableView_didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override { }

private:
    Ref<platform::TableView> m_tableView;
};

// One row per entry of a dictionary, "key : value", reloaded whenever the model is
// marked dirty.
class QHSimpleTableDelegate : public QVTableDelegate {
public:
    ~QHSimpleTableDelegate() override;

    void setModel(QVPersistableGameModel* model);
    QVPersistableGameModel* model() const { return m_model.get(); }
    // The entries listed (a dictionary); rows follow its order from the next setModel.
    void setData(platform::Value data) { m_data = std::move(data); }
    const platform::Value& data() const { return m_data; }
    const std::vector<std::string>& keys() const { return m_keys; }
    void modelChanged();

    int32_t tableView_numberOfRowsInSection(platform::TableView&, int32_t) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& table, platform::IndexPath indexPath) override;

private:
    Ref<QVPersistableGameModel> m_model;
    platform::Value m_data = platform::Value::dictionary();
    std::vector<std::string> m_keys;
};

class QHSimpleButtonTableViewCellDelegate {
public:
    virtual ~QHSimpleButtonTableViewCellDelegate() = default;
    virtual void simpleButtonClicked(QHSimpleButtonTableViewCell& cell) = 0;
};

// A cell with a rounded button at its right end.
class QHSimpleButtonTableViewCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(QHSimpleButtonTableViewCell)
public:
    QHSimpleButtonTableViewCell();
    QHSimpleButtonTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

    void layoutSubviews() override;
    void buttonClicked();
    void setButtonTitle(const std::string& title);
    platform::Button& button() { return *m_button; }
    // Any object implementing QHSimpleButtonTableViewCellDelegate; not kept alive.
    QHSimpleButtonTableViewCellDelegate* delegate() const;
    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    platform::IndexPath indexPath() const { return m_indexPath; }
    void setIndexPath(platform::IndexPath indexPath) { m_indexPath = indexPath; }

private:
    void buildButton();

    Ref<platform::Button> m_button;
    platform::IndexPath m_indexPath;
    Weak<platform::Object> m_delegate;
};

class QVPlusMinusTableCellDelegate {
public:
    virtual ~QVPlusMinusTableCellDelegate() = default;
    virtual void plusMinusOptionClicked_isPlus(QVPlusMinusTableCell& cell, bool isPlus) = 0;
};

// A cell with "+" and "-" buttons at fixed places on the cell itself.
class QVPlusMinusTableCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVPlusMinusTableCell)
public:
    QVPlusMinusTableCell();
    QVPlusMinusTableCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

    static Ref<platform::Button> buildButton(const platform::Rect& frame, const std::string& title);
    void layoutSubviews() override;
    void plusClicked();
    void minusClicked();
    platform::Button& plusButton() { return *m_plusButton; }
    platform::Button& minusButton() { return *m_minusButton; }
    QVPlusMinusTableCellDelegate* delegate() const;
    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    platform::IndexPath indexPath() const { return m_indexPath; }
    void setIndexPath(platform::IndexPath indexPath);

private:
    void buildButtons();

    Ref<platform::Button> m_plusButton;
    Ref<platform::Button> m_minusButton;
    platform::IndexPath m_indexPath;
    Weak<platform::Object> m_delegate;
};
