// A radio group: a captioned box of radio items with one index.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

// -1 clears the selection and an index beyond the items selects the last one; both go through
// SetChecked (platform/radiobutton.h), so selecting rethrows what the item's action raised.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);
    QStringList Items() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    QList<QRadioButton*> Buttons() const;

private:
    QList<QRadioButton*> buttons_;
};
