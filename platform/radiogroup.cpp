#include "platform/radiogroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/radiobutton.h"

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
    // The items share the box's height evenly below its caption, as a radio group lays them out;
    // Qt's default margins and spacing would squeeze four items out of an 89-pixel box.
    auto* items = new QVBoxLayout(this);
    items->setContentsMargins(8, 14, 4, 2);
    items->setSpacing(0);
}

void TRadioGroup::SetItems(const QStringList& items) {
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, this);
        layout()->addWidget(button);
        buttons_.append(button);
    }
}

QStringList TRadioGroup::Items() const {
    QStringList items;
    for (const QRadioButton* button : buttons_) {
        items.append(button->text());
    }
    return items;
}

int TRadioGroup::ItemIndex() const {
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TRadioGroup::SetItemIndex(int index) {
    if (buttons_.isEmpty()) {
        return;
    }
    if (index < 0) {
        const int checked = ItemIndex();
        if (checked >= 0) {
            SetChecked(buttons_[checked], false);
        }
        return;
    }
    SetChecked(buttons_[qMin<qsizetype>(index, buttons_.size() - 1)], true);
}

QList<QRadioButton*> TRadioGroup::Buttons() const {
    return buttons_;
}
