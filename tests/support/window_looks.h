// The main window checked part by part with looks.h: the tool bar, the left panel and every page,
// each page shown in turn as the page switch shows it.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "find_child.h"
#include "looks.h"
#include "window/mainform.h"

inline void ExpectTheWindowAsDrawn(TfrmMain& w) {
    const QList<QWidget*> parts = {
        FindChild<QFrame>(w, "pnlToolBar"),       FindChild<QFrame>(w, "pnlMainPanel"),
        FindChild<QGroupBox>(w, "gbMode"),        FindChild<QGroupBox>(w, "gbPort"),
        FindChild<QGroupBox>(w, "gbCalibration"), FindChild<QGroupBox>(w, "gbInformation"),
        FindChild<QGroupBox>(w, "gbData")};
    for (QWidget* part : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        const bool page = part->isHidden();
        part->show();
        const looks::Faults faults = looks::AllFaults(part);
        EXPECT_TRUE(faults.empty()) << looks::Lines(faults);
        if (page)
            part->hide();
    }
}

// The visible controls of `widget` that show a text which did not reach its picture: within the
// control's rectangle the picture is one flat colour, give or take the odd step of smoothing.
// Empty when the picture shows them all.
inline std::vector<std::string> UnpaintedTexts(const QWidget* widget, const QImage& picture) {
    std::vector<std::string> unpainted;
    const qreal ratio = picture.devicePixelRatio();
    for (const QWidget* control : widget->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(widget))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            text = edit->text();
        else if (const auto* box = qobject_cast<const QGroupBox*>(control))
            text = box->title();
        if (text.trimmed().isEmpty())
            continue;
        const QRect area(control->mapTo(widget, QPoint(0, 0)) * ratio, control->size() * ratio);
        const QRect inside = area.intersected(picture.rect());
        const auto near = [](QRgb a, QRgb b) {
            constexpr int kStep = 16;
            return std::abs(qRed(a) - qRed(b)) < kStep && std::abs(qGreen(a) - qGreen(b)) < kStep &&
                   std::abs(qBlue(a) - qBlue(b)) < kStep;
        };
        bool flat = true;
        const QRgb first = inside.isEmpty() ? 0 : picture.pixel(inside.topLeft());
        for (int y = inside.top(); flat && y <= inside.bottom(); ++y) {
            for (int x = inside.left(); flat && x <= inside.right(); ++x)
                flat = near(picture.pixel(x, y), first);
        }
        if (flat)
            unpainted.push_back(control->objectName().toStdString());
    }
    return unpainted;
}
