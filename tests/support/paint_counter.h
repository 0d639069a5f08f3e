// Counts the paint events of chosen widgets, and waits until a window has painted everything it
// had to repaint, so that a test can tell that something was not repainted without waiting for
// a time.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class PaintCounter : public QObject {
public:
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        counts_[widget] = 0;
    }
    void Reset() {
        for (auto& entry : counts_)
            entry.second = 0;
    }
    // The object names of the watched widgets that were painted since the last reset.
    std::vector<std::string> Painted() const {
        std::vector<std::string> names;
        for (const auto& [widget, count] : counts_) {
            if (count > 0)
                names.push_back(widget->objectName().toStdString());
        }
        return names;
    }

    // A window paints all its marked regions in one pass; once the probe's own update has been
    // painted, nothing that was marked before is left unpainted. The probe should not overlap
    // the watched widgets.
    static bool Flush(QWidget* probe) {
        PaintCounter probeCounter;
        probeCounter.Watch(probe);
        probe->update();
        return QTest::qWaitFor([&] { return !probeCounter.Painted().empty(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto it = counts_.find(watched);
            if (it != counts_.end())
                ++it->second;
        }
        return false;
    }

private:
    std::map<QObject*, int> counts_;
};
