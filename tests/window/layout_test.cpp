// The form description as the window is built from it (calibration build): where every control of
// the left panel and the five pages stands, what it is and says, its pictures, named fonts and
// colours, and the order in which Tab walks the fields.
//
// The controls are reached by the names the form gives them; the header generated from the form
// stays the window library's own.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>

#include <set>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/maskedit.h"
#include "platform/radiogroup.h"
#include "platform/speedbutton.h"
#include "platform/updown.h"
#include "support/window_fixture.h"

namespace {

// Each test builds the window through the fixture's CreateForm and inspects it. No test here talks
// to the instrument.
class LayoutTest : public WindowFixture {};

// The expected placement of one control, matched against the widget whose object name equals
// `name`.
struct Place {
    // The control's object name, as the form gives it.
    const char* name;
    // The object name of the control's direct parent widget, not of any further ancestor.
    const char* parent;
    const char* kind;  // the class the control is, or inherits
    // The control's geometry in its parent's coordinates: position, width and height must all
    // match exactly.
    int x, y, w, h;
};

// Every control of the pages and the left panel, from the window's layout tables.
const Place kPlaces[] = {
    // frame
    {"pnlToolBar", "centralWidget", "QFrame", 0, 0, 750, 50},
    {"pnlMainPanel", "centralWidget", "QFrame", 0, 50, 185, 354},
    {"StatusBar1", "centralWidget", "QStatusBar", 0, 404, 750, 19},
    {"gbMode", "centralWidget", "QGroupBox", 185, 50, 565, 354},
    {"gbPort", "centralWidget", "QGroupBox", 185, 50, 565, 354},
    {"gbCalibration", "centralWidget", "QGroupBox", 185, 50, 565, 354},
    {"gbInformation", "centralWidget", "QGroupBox", 185, 50, 565, 354},
    {"gbData", "centralWidget", "QGroupBox", 185, 50, 565, 354},
    // left panel
    {"gpComputer", "pnlMainPanel", "QGroupBox", 8, 8, 165, 142},
    {"lblPort", "gpComputer", "QLabel", 31, 22, 25, 13},
    {"cmbPort", "gpComputer", "QComboBox", 63, 17, 81, 21},
    {"lblSpeed", "gpComputer", "QLabel", 8, 52, 48, 13},
    {"cmbSpeed", "gpComputer", "QComboBox", 63, 47, 81, 21},
    {"lblParity", "gpComputer", "QLabel", 13, 79, 42, 13},
    {"cmbParity", "gpComputer", "QComboBox", 63, 77, 81, 21},
    {"lblStopBit", "gpComputer", "QLabel", 12, 105, 45, 24},
    {"cmbStopBit", "gpComputer", "QComboBox", 62, 107, 81, 21},
    {"gbDevice", "pnlMainPanel", "QGroupBox", 8, 156, 165, 50},
    {"Label6", "gbDevice", "QLabel", 22, 20, 34, 13},
    {"edtDevNumber", "gbDevice", "TEdit", 63, 16, 64, 21},
    {"UpDownDevNumber", "gbDevice", "TUpDown", 127, 16, 17, 21},
    {"gbErrors", "pnlMainPanel", "QGroupBox", 8, 213, 165, 127},
    {"lblErrors", "gbErrors", "QLabel", 2, 15, 161, 110},
    // mode page: range parameters
    {"gbDeadSpace", "gbMode", "QGroupBox", 5, 14, 257, 58},
    {"edtModeDeadSpace", "gbDeadSpace", "TMaskEdit", 16, 20, 60, 21},
    {"btnModeDeadSpaceRd", "gbDeadSpace", "QPushButton", 84, 19, 80, 25},
    {"btnModeDeadSpaceWr", "gbDeadSpace", "QPushButton", 169, 19, 80, 25},
    {"gbModeRElSignal", "gbMode", "QGroupBox", 5, 71, 335, 88},
    {"edtModeRElSignalBottomRange", "gbModeRElSignal", "TEdit", 93, 21, 69, 21},
    {"btnModeRElSignalBottomRangeRd", "gbModeRElSignal", "QPushButton", 165, 19, 80, 25},
    {"btnModeRElSignalBottomRangeWr", "gbModeRElSignal", "QPushButton", 248, 19, 80, 25},
    {"edtModeRElSignalTopRange", "gbModeRElSignal", "TEdit", 93, 51, 69, 21},
    {"btnModeRElSignalTopRangeRd", "gbModeRElSignal", "QPushButton", 165, 49, 80, 25},
    {"btnModeRElSignalTopRangeWr", "gbModeRElSignal", "QPushButton", 248, 49, 80, 25},
    {"gbModeDemandRange", "gbMode", "QGroupBox", 5, 159, 335, 144},
    {"edtModeRangeSet", "gbModeDemandRange", "TEdit", 93, 21, 69, 21},
    {"btnModeRangeSetRd", "gbModeDemandRange", "QPushButton", 165, 19, 80, 25},
    {"btnModeRangeSetWr", "gbModeDemandRange", "QPushButton", 248, 19, 80, 25},
    {"edtModeBottomRange", "gbModeDemandRange", "TEdit", 93, 51, 69, 21},
    {"btnModeBottomRangeRd", "gbModeDemandRange", "QPushButton", 165, 49, 80, 25},
    {"btnModeBottomRangeWr", "gbModeDemandRange", "QPushButton", 248, 49, 80, 25},
    {"edtModeTopRange", "gbModeDemandRange", "TEdit", 93, 81, 69, 21},
    {"btnModeTopRangeRd", "gbModeDemandRange", "QPushButton", 165, 79, 80, 25},
    {"btnModeTopRangeWr", "gbModeDemandRange", "QPushButton", 248, 79, 80, 25},
    // mode page: display settings
    {"gbModeBrightness", "gbMode", "QGroupBox", 268, 14, 291, 58},
    {"TrackBarBrightness", "gbModeBrightness", "QSlider", 4, 18, 109, 33},
    {"btnModeBrightnessRd", "gbModeBrightness", "QPushButton", 118, 19, 80, 25},
    {"btnModeBrightnessWr", "gbModeBrightness", "QPushButton", 202, 19, 80, 25},
    {"gbModeDecimalPointPos", "gbMode", "QGroupBox", 345, 71, 214, 88},
    {"lblModeDecimalPointPos4", "gbModeDecimalPointPos", "QLabel", 8, 15, 40, 69},
    {"lblModeDecimalPointPos3", "gbModeDecimalPointPos", "QLabel", 48, 15, 40, 69},
    {"lblModeDecimalPointPos2", "gbModeDecimalPointPos", "QLabel", 88, 15, 40, 69},
    {"lblModeDecimalPointPos1", "gbModeDecimalPointPos", "QLabel", 128, 15, 40, 69},
    {"radioModeDecimalPointPos4", "gbModeDecimalPointPos", "QRadioButton", 35, 72, 11, 11},
    {"radioModeDecimalPointPos3", "gbModeDecimalPointPos", "QRadioButton", 75, 72, 11, 11},
    {"radioModeDecimalPointPos2", "gbModeDecimalPointPos", "QRadioButton", 114, 72, 11, 11},
    {"radioModeDecimalPointPos1", "gbModeDecimalPointPos", "QRadioButton", 155, 72, 11, 11},
    {"btnModeDecimalPointPosRd", "gbModeDecimalPointPos", "QPushButton", 177, 19, 25, 25},
    {"btnModeDecimalPointPosWr", "gbModeDecimalPointPos", "QPushButton", 178, 51, 25, 25},
    {"lblModeUnit", "gbModeDemandRange", "QLabel", 33, 108, 56, 26},
    {"edtModeUnit", "gbModeDemandRange", "TMaskEdit", 93, 111, 69, 21},
    {"btnModeUnitRd", "gbModeDemandRange", "QPushButton", 165, 109, 80, 25},
    {"btnModeUnitWr", "gbModeDemandRange", "QPushButton", 248, 109, 80, 25},
    {"rgModeScaleType", "gbMode", "TRadioGroup", 345, 159, 214, 89},
    {"btnModeScaleTypeRd", "gbMode", "QPushButton", 372, 251, 80, 25},
    {"btnModeScaleTypeWr", "gbMode", "QPushButton", 455, 251, 80, 25},
    {"gbModeBlink", "gbMode", "QGroupBox", 5, 303, 335, 48},
    {"checkModeBlink", "gbModeBlink", "QCheckBox", 6, 22, 155, 17},
    {"btnModeBlinkRd", "gbModeBlink", "QPushButton", 165, 17, 80, 25},
    {"btnModeBlinkWr", "gbModeBlink", "QPushButton", 248, 17, 80, 25},
    // readings page
    {"gbDataCurrent", "gbData", "QGroupBox", 16, 32, 537, 65},
    {"edtDataCur", "gbDataCurrent", "TEdit", 8, 24, 521, 33},
    {"gbDataSelfDiag", "gbData", "QGroupBox", 16, 112, 537, 57},
    {"bvlDataPZUerr", "gbDataSelfDiag", "QFrame", 18, 16, 124, 30},
    {"imgDataPZUerr", "gbDataSelfDiag", "QLabel", 28, 24, 16, 16},
    {"imgDataPZUnoerr", "gbDataSelfDiag", "QLabel", 28, 24, 16, 16},
    {"imgDataPZUna", "gbDataSelfDiag", "QLabel", 28, 24, 16, 16},
    {"lblDataPZUerr", "gbDataSelfDiag", "QLabel", 57, 24, 64, 13},
    {"bvlDataOZUerr", "gbDataSelfDiag", "QFrame", 206, 16, 124, 30},
    {"imgDataOZUerr", "gbDataSelfDiag", "QLabel", 214, 24, 16, 16},
    {"imgDataOZUnoerr", "gbDataSelfDiag", "QLabel", 214, 24, 16, 16},
    {"imgDataOZUna", "gbDataSelfDiag", "QLabel", 214, 24, 16, 16},
    {"lblDataOZUerr", "gbDataSelfDiag", "QLabel", 246, 24, 64, 13},
    {"bvlDataEEPROMerr", "gbDataSelfDiag", "QFrame", 395, 16, 124, 30},
    {"imgDataEEPROMerr", "gbDataSelfDiag", "QLabel", 403, 24, 16, 16},
    {"imgDataEEPROMnoerr", "gbDataSelfDiag", "QLabel", 403, 24, 16, 16},
    {"imgDataEEPROMna", "gbDataSelfDiag", "QLabel", 403, 24, 16, 16},
    {"lblDataEEPROMerr", "gbDataSelfDiag", "QLabel", 427, 24, 87, 13},
    {"gbEEPROMerr", "gbData", "QGroupBox", 16, 184, 537, 57},
    {"bvlDataSysParamErr", "gbEEPROMerr", "QFrame", 5, 16, 128, 30},
    {"imgDataSysParamERR", "gbEEPROMerr", "QLabel", 9, 24, 16, 16},
    {"imgDataSysParamNOERR", "gbEEPROMerr", "QLabel", 9, 24, 16, 16},
    {"imgDataSysParamNA", "gbEEPROMerr", "QLabel", 9, 24, 16, 16},
    {"lblDataSysParamErr", "gbEEPROMerr", "QLabel", 28, 17, 97, 26},
    {"bvlDataClbrParamErr", "gbEEPROMerr", "QFrame", 138, 16, 128, 30},
    {"imgDataClbrParamERR", "gbEEPROMerr", "QLabel", 142, 24, 16, 16},
    {"imgDataClbrParamNOERR", "gbEEPROMerr", "QLabel", 142, 24, 16, 16},
    {"imgDataClbrParamNA", "gbEEPROMerr", "QLabel", 142, 24, 16, 16},
    {"lblDataClbrParamErr", "gbEEPROMerr", "QLabel", 161, 17, 102, 26},
    {"bvlDataIndParamErr", "gbEEPROMerr", "QFrame", 271, 16, 128, 30},
    {"imgDataIndParamERR", "gbEEPROMerr", "QLabel", 275, 24, 16, 16},
    {"imgDataIndParamNOERR", "gbEEPROMerr", "QLabel", 275, 24, 16, 16},
    {"imgDataIndParamNA", "gbEEPROMerr", "QLabel", 275, 24, 16, 16},
    {"lblDataIndParamErr", "gbEEPROMerr", "QLabel", 294, 17, 102, 26},
    {"bvlDataDevNameErr", "gbEEPROMerr", "QFrame", 404, 16, 128, 30},
    {"imgDataDevNameERR", "gbEEPROMerr", "QLabel", 408, 24, 16, 16},
    {"imgDataDevNameNOERR", "gbEEPROMerr", "QLabel", 408, 24, 16, 16},
    {"imgDataDevNameNA", "gbEEPROMerr", "QLabel", 408, 24, 16, 16},
    {"lblDataDevNameErr", "gbEEPROMerr", "QLabel", 427, 17, 102, 26},
    // system-parameter page
    {"gbPortNetAddr", "gbPort", "QGroupBox", 9, 24, 268, 49},
    {"edtPortNetAddr", "gbPortNetAddr", "TEdit", 45, 19, 27, 21},
    {"UpDownPortNetAddr", "gbPortNetAddr", "TUpDown", 72, 19, 16, 21},
    {"btnPortNetAddrRd", "gbPortNetAddr", "QPushButton", 95, 17, 80, 25},
    {"btnPortNetAddrWr", "gbPortNetAddr", "QPushButton", 180, 17, 80, 25},
    {"gbPortSpeed", "gbPort", "QGroupBox", 287, 23, 269, 49},
    {"cmbPortSpeed", "gbPortSpeed", "QComboBox", 8, 19, 81, 21},
    {"btnPortSpeedRd", "gbPortSpeed", "QPushButton", 95, 17, 80, 25},
    {"btnPortSpeedWr", "gbPortSpeed", "QPushButton", 180, 17, 80, 25},
    {"gbPortStopBit", "gbPort", "QGroupBox", 9, 79, 269, 49},
    {"cmbPortStopBit", "gbPortStopBit", "QComboBox", 8, 19, 81, 21},
    {"btnPortStopBitRd", "gbPortStopBit", "QPushButton", 95, 17, 80, 25},
    {"btnPortStopBitWr", "gbPortStopBit", "QPushButton", 180, 17, 80, 25},
    {"gbPortParity", "gbPort", "QGroupBox", 287, 79, 269, 49},
    {"cmbPortParity", "gbPortParity", "QComboBox", 8, 19, 81, 21},
    {"btnPortParityRd", "gbPortParity", "QPushButton", 95, 17, 80, 25},
    {"btnPortParityWr", "gbPortParity", "QPushButton", 180, 17, 80, 25},
    // information page
    {"gbInformationDevName", "gbInformation", "QGroupBox", 8, 24, 226, 81},
    {"edtInformationDevName", "gbInformationDevName", "TEdit", 10, 18, 205, 21},
    {"btnInformationDevNameRd", "gbInformationDevName", "QPushButton", 33, 44, 80, 25},
    {"btnInformationDevNameWr", "gbInformationDevName", "QPushButton", 117, 44, 80, 25},
    {"gbInformationProgVer", "gbInformation", "QGroupBox", 243, 24, 226, 81},
    {"edtInformationProgVer", "gbInformationProgVer", "TEdit", 10, 18, 205, 21},
    {"btnInformationProgVerRd", "gbInformationProgVer", "QPushButton", 71, 44, 80, 25},
    // calibration page
    {"gbClbrData", "gbCalibration", "QGroupBox", 120, 24, 289, 65},
    {"edtClbrData", "gbClbrData", "TEdit", 8, 24, 273, 35},
    {"btnClbrBottom", "gbCalibration", "QPushButton", 64, 112, 177, 25},
    {"btnClbrTop", "gbCalibration", "QPushButton", 320, 112, 177, 25},
};

QWidget* Find(TfrmMain& w, const char* name) {
    // findChild searches all descendants, not only direct children. It returns null when no widget
    // has the name, which is why every caller checks for null first.
    return w.findChild<QWidget*>(QString::fromLatin1(name));
}

// What a control says: a group box's caption, a label's or a button's text.
QString Caption(const QWidget* control) {
    // Each kind is tried in turn. Any other widget gets a marker text that no expected caption
    // equals, so a control of the wrong kind fails the check instead of passing as empty.
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return QStringLiteral("<no caption>");
}

QImage Render(const QIcon& icon, int side, QIcon::Mode mode = QIcon::Normal) {
    // The icon is drawn at side by side pixels and converted to ARGB32. Images from different
    // sources then compare pixel by pixel in one format, since QImage equality also depends on the
    // format.
    return icon.pixmap(QSize(side, side), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST_F(LayoutTest, EveryControlStandsInItsParentAtItsPlace) {
    TfrmMain& w = CreateForm();
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.name);
        QWidget* control = Find(w, place.name);
        // An assertion inside the loop ends the whole test at the first missing control, because
        // the lines that follow would dereference null.
        ASSERT_NE(control, nullptr);
        // inherits is true for the named class and for all its subclasses, so a TEdit row passes
        // for a subclass too. On failure the actual class name is printed.
        EXPECT_TRUE(control->inherits(place.kind)) << control->metaObject()->className();
        ASSERT_NE(control->parentWidget(), nullptr);
        // The parent is compared by object name, so a control placed one level too deep or too
        // shallow fails here.
        EXPECT_EQ(control->parentWidget()->objectName(), place.parent);
        // Geometry is relative to the parent, so a control can only pass this check once its
        // parent check passes as well.
        EXPECT_EQ(control->geometry(), QRect(place.x, place.y, place.w, place.h));
    }
}

TEST_F(LayoutTest, CaptionsAndTexts) {
    TfrmMain& w = CreateForm();
    // The texts are UTF-8 literals converted with fromUtf8 when compared. An empty entry requires
    // an empty caption, which the "<no caption>" marker would not match.
    const std::pair<const char*, const char*> captions[] = {
        {"gpComputer", "Компьютер"},
        {"lblPort", "Порт"},
        {"lblSpeed", "Скорость"},
        {"lblParity", "Паритет"},
        {"lblStopBit", "Число стоп-бит"},
        {"gbDevice", "Прибор"},
        {"Label6", "Номер"},
        {"gbErrors", ""},
        {"gbMode", "Режим"},
        {"gbPort", "Системные параметры"},
        {"gbCalibration", "Калибровка"},
        {"gbInformation", "Информация"},
        {"gbData", "Показания"},
        {"gbDeadSpace", "Зона нечувствительности, %"},
        {"gbModeRElSignal", "Реальный электрический сигнал"},
        {"gbModeDemandRange", "Заказанный диапазон"},
        {"lblModeRElSignalBottomRange", "Нижняя граница"},
        {"lblModeRElSignalTopRange", "Верхняя граница"},
        {"lblModeRangeSet", "Уставка"},
        {"lblModeBottomRange", "Нижняя граница"},
        {"lblModeTopRange", "Верхняя граница"},
        {"gbModeBrightness", "Яркость свечения индикаторов"},
        {"gbModeDecimalPointPos", "Позиция децимальной точки"},
        {"lblModeDecimalPointPos1", "0"},
        {"lblModeDecimalPointPos2", "0"},
        {"lblModeDecimalPointPos3", "0"},
        {"lblModeDecimalPointPos4", "0"},
        {"radioModeDecimalPointPos1", ""},
        {"radioModeDecimalPointPos4", ""},
        {"btnModeDecimalPointPosRd", ""},
        {"btnModeDecimalPointPosWr", ""},
        {"lblModeUnit", "Единица измерения"},
        {"rgModeScaleType", "Тип шкалы"},
        {"gbModeBlink", "Флаг мигания при достижении уставки"},
        {"checkModeBlink", "мигать при достижении"},
        {"gbDataCurrent", "Текущие показания"},
        {"gbDataSelfDiag", "Самодиагностика прибора"},
        {"gbEEPROMerr", "Ошибки EEPROM"},
        {"lblDataPZUerr", "ошибка ПЗУ"},
        {"lblDataOZUerr", "ошибка ОЗУ"},
        {"lblDataEEPROMerr", "ошибка EEPROM"},
        {"lblDataSysParamErr", "ошибка системных параметров"},
        {"lblDataClbrParamErr", "ошибка параметров калибровки"},
        {"lblDataIndParamErr", "ошибка параметров индикации"},
        {"lblDataDevNameErr", "ошибка параметров имени прибора"},
        {"edtDataCur", ""},
        {"gbPortNetAddr", "Сетевой адрес"},
        {"edtPortNetAddr", "1"},
        {"gbPortSpeed", "Скорость"},
        {"gbPortStopBit", "Число стоп-бит"},
        {"gbPortParity", "Паритет"},
        {"gbInformationDevName", "Имя прибора"},
        {"gbInformationProgVer", "Версия программы"},
        {"edtInformationDevName", ""},
        {"edtInformationProgVer", ""},
        {"gbClbrData", "Текущие показания"},
        {"edtClbrData", ""},
        {"btnClbrBottom", "Нижнее значение диапазона"},
        {"btnClbrTop", "Верхнее значение диапазона"},
    };
    // A missing control stops the test, while a wrong caption only records a failure and continues
    // with the next row.
    for (const auto& [name, caption] : captions) {
        SCOPED_TRACE(name);
        QWidget* control = Find(w, name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(Caption(control), QString::fromUtf8(caption));
    }

    // Every read and write button but the decimal point's two says what it does.
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        // The loop covers every push button in the window. Names that do not start with "btn" are
        // skipped, as are the decimal point's two, whose captions the table above requires to be
        // empty.
        const QString name = button->objectName();
        if (name.startsWith("btnModeDecimalPointPos") || !name.startsWith("btn"))
            continue;
        SCOPED_TRACE(name.toStdString());
        // Buttons that end in neither Rd nor Wr, such as the two calibration buttons, pass through
        // with no text check.
        if (name.endsWith("Rd")) {
            EXPECT_EQ(button->text(), "Прочитать");
        } else if (name.endsWith("Wr")) {
            EXPECT_EQ(button->text(), "Записать");
        }
    }
}

TEST_F(LayoutTest, ControlSettings) {
    TfrmMain& w = CreateForm();
    // The pages wait hidden until the page switch shows one; the lamps until a tick shows them.
    auto* gbData = FindChild<QGroupBox>(w, "gbData");
    // isHidden checks each page's own hidden flag. isVisible would be false for every widget,
    // because the form itself is never shown here.
    for (QGroupBox* page : {FindChild<QGroupBox>(w, "gbMode"), FindChild<QGroupBox>(w, "gbPort"),
                            FindChild<QGroupBox>(w, "gbCalibration"),
                            FindChild<QGroupBox>(w, "gbInformation"), gbData})
        EXPECT_TRUE(page->isHidden()) << page->objectName().toStdString();
    // Only the img-prefixed labels are lamps. The text labels on the readings page need not be
    // hidden.
    for (QLabel* image : gbData->findChildren<QLabel*>()) {
        if (image->objectName().startsWith("img")) {
            EXPECT_TRUE(image->isHidden()) << image->objectName().toStdString();
        }
    }

    auto* lblErrors = FindChild<QLabel>(w, "lblErrors");
    EXPECT_TRUE(lblErrors->wordWrap());
    // Only the horizontal and vertical alignment bits are compared, so other alignment flags may
    // also be set.
    EXPECT_EQ(lblErrors->alignment() & (Qt::AlignLeft | Qt::AlignTop),
              Qt::AlignLeft | Qt::AlignTop);
    auto* StatusBar1 = FindChild<QStatusBar>(w, "StatusBar1");
    EXPECT_FALSE(StatusBar1->isSizeGripEnabled());
    EXPECT_TRUE(StatusBar1->currentMessage().isEmpty());

    // Every list in the window must be non-editable, so only its listed items can be chosen.
    for (QComboBox* list : w.findChildren<QComboBox*>())
        EXPECT_FALSE(list->isEditable()) << list->objectName().toStdString();
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbParity")->count(), 3);
    auto* cmbStopBit = FindChild<QComboBox>(w, "cmbStopBit");
    EXPECT_EQ(cmbStopBit->count(), 3);
    // Item 1 is the middle of the three stop-bit choices.
    EXPECT_EQ(cmbStopBit->itemText(1), "1.5");

    auto* TrackBarBrightness = FindChild<QSlider>(w, "TrackBarBrightness");
    EXPECT_EQ(TrackBarBrightness->orientation(), Qt::Horizontal);
    EXPECT_EQ(TrackBarBrightness->minimum(), 0);
    // With a range of 0 to 2, the slider has three positions. A page step of 1 moves it one
    // position, and each position gets a tick underneath.
    EXPECT_EQ(TrackBarBrightness->maximum(), 2);
    EXPECT_EQ(TrackBarBrightness->pageStep(), 1);
    EXPECT_EQ(TrackBarBrightness->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(TrackBarBrightness->tickInterval(), 1);
    EXPECT_EQ(TrackBarBrightness->value(), 0);

    // The four position radios exclude one another through their one parent.
    for (QRadioButton* radio : {FindChild<QRadioButton>(w, "radioModeDecimalPointPos1"),
                                FindChild<QRadioButton>(w, "radioModeDecimalPointPos2"),
                                FindChild<QRadioButton>(w, "radioModeDecimalPointPos3"),
                                FindChild<QRadioButton>(w, "radioModeDecimalPointPos4")}) {
        EXPECT_TRUE(radio->autoExclusive());
        EXPECT_FALSE(radio->isChecked());
        EXPECT_TRUE(radio->isEnabled());
        EXPECT_EQ(radio->parentWidget(), FindChild<QGroupBox>(w, "gbModeDecimalPointPos"));
    }
    EXPECT_FALSE(FindChild<QCheckBox>(w, "checkModeBlink")->isChecked());

    // Sunken frames: the digit boxes and the indicators' bevels.
    for (QFrame* frame : w.findChildren<QFrame*>()) {
        const QString name = frame->objectName();
        if (name.startsWith("lblModeDecimalPointPos") || name.startsWith("bvl")) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_NE(frame->frameShape(), QFrame::NoFrame);
            EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
        }
    }
    auto* edtDataCur = FindChild<TEdit>(w, "edtDataCur");
    auto* edtClbrData = FindChild<TEdit>(w, "edtClbrData");
    // The two reading fields have no frame of their own.
    for (TEdit* reading : {edtDataCur, edtClbrData})
        EXPECT_FALSE(reading->hasFrame()) << reading->objectName().toStdString();
    // The reading fields show the face of their box, not a field's white.
    EXPECT_EQ(edtDataCur->palette().brush(QPalette::Base).style(), Qt::NoBrush);
    EXPECT_EQ(edtClbrData->palette().brush(QPalette::Base).style(), Qt::NoBrush);
}

TEST_F(LayoutTest, NamedFontsAndColours) {
    TfrmMain& w = CreateForm();
    for (TEdit* reading : {FindChild<TEdit>(w, "edtDataCur"), FindChild<TEdit>(w, "edtClbrData")}) {
        SCOPED_TRACE(reading->objectName().toStdString());
        // QFontInfo reports the font as the system actually resolved it, so 24 is the real pixel
        // size and not just the requested one.
        EXPECT_EQ(QFontInfo(reading->font()).pixelSize(), 24);
        EXPECT_EQ(FontColor(reading), clWindowText());
    }
    for (QLabel* digit : {FindChild<QLabel>(w, "lblModeDecimalPointPos1"),
                          FindChild<QLabel>(w, "lblModeDecimalPointPos2"),
                          FindChild<QLabel>(w, "lblModeDecimalPointPos3"),
                          FindChild<QLabel>(w, "lblModeDecimalPointPos4")}) {
        SCOPED_TRACE(digit->objectName().toStdString());
        EXPECT_EQ(QFontInfo(digit->font()).pixelSize(), 64);
        // The four digits are drawn in RGB 0,128,128.
        EXPECT_EQ(digit->palette().color(QPalette::WindowText), QColor(0, 128, 128));
        // The digit must stand inside its box, not below the radio that marks its point.
        const QRect ink = digit->fontMetrics().tightBoundingRect(digit->text());
        EXPECT_LE(ink.height(), digit->contentsRect().height());
        EXPECT_EQ(digit->indent(), 0);
    }
    // Only the first indicator of each group starts red; every other label of the page does not.
    for (QLabel* label : FindChild<QGroupBox>(w, "gbData")->findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (!name.startsWith("lbl"))
            continue;
        SCOPED_TRACE(name.toStdString());
        // lblDataPZUerr and lblDataSysParamErr are the first indicators of their two groups.
        const bool red = name == "lblDataPZUerr" || name == "lblDataSysParamErr";
        EXPECT_EQ(FontColor(label), red ? clRed() : clWindowText());
        // A label greyed by a failed tick is drawn greyed, not in its red.
        EXPECT_NE(label->palette().color(QPalette::Disabled, QPalette::WindowText), clRed());
    }
    EXPECT_EQ(FontColor(FindChild<TEdit>(w, "edtModeTopRange")), clWindowText());
}

// Each caption fits its label in the window's font: no letter is cut off at the side, and the
// last line's baseline lies inside the label (the old layout's two-line labels left no room
// below it either).
TEST_F(LayoutTest, LabelCaptionsFitTheirLabels) {
    TfrmMain& w = CreateForm();
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->objectName().startsWith("lblModeDecimalPointPos"))
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        const QRect area = label->contentsRect();
        // The flags are built the same way the label draws its text, so the measured rectangle
        // matches the drawn text.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = label->fontMetrics().boundingRect(area, flags, label->text());
        EXPECT_LE(needed.width(), area.width());
        // The needed height may go past the label's bottom by at most the font's descent, which
        // keeps the last baseline inside the label.
        EXPECT_LE(needed.height(), area.height() + label->fontMetrics().descent());
    }
}

TEST_F(LayoutTest, PicturesOfTheToolBarAndTheButtons) {
    TfrmMain& w = CreateForm();
    // Every tool-bar button has a picture of its own.
    std::vector<QImage> seen;
    // The search is recursive under the tool bar, so buttons in any inner widget are counted too.
    for (TSpeedButton* button : FindChild<QFrame>(w, "pnlToolBar")->findChildren<TSpeedButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->iconSize(), QSize(24, 24));
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        const QImage picture = Render(button->icon(), 24);
        ASSERT_FALSE(picture.isNull());
        // Shifting the ARGB32 pixel right by 24 leaves its alpha byte. A zero alpha at the centre
        // would mean a transparent, empty picture.
        EXPECT_NE(picture.pixel(12, 12) >> 24, 0u) << "an empty picture";
        // Each picture is compared with all the earlier ones, so any two buttons with the same
        // image fail.
        for (const QImage& other : seen)
            EXPECT_NE(picture, other);
        seen.push_back(picture);
    }
    // The tool bar must hold exactly 8 speed buttons.
    EXPECT_EQ(seen.size(), 8u);

    // All read buttons carry one picture and all write buttons another, each with a greyed
    // image for the disabled state.
    const QImage read = Render(FindChild<QPushButton>(w, "btnModeDeadSpaceRd")->icon(), 16);
    const QImage write = Render(FindChild<QPushButton>(w, "btnModeDeadSpaceWr")->icon(), 16);
    ASSERT_FALSE(read.isNull());
    ASSERT_FALSE(write.isNull());
    EXPECT_NE(read, write);
    int buttons = 0;
    // Every push button whose name ends in Rd or Wr is checked, including the decimal point's two.
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        const QString name = button->objectName();
        const bool isRead = name.endsWith("Rd");
        if (!isRead && !name.endsWith("Wr"))
            continue;
        ++buttons;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
        EXPECT_EQ(Render(button->icon(), 16), isRead ? read : write);
        const QImage disabled = Render(button->icon(), 16, QIcon::Disabled);
        // A disabled image that equals the normal one would show no greyed state.
        EXPECT_NE(disabled, isRead ? read : write);
        const QColor centre = disabled.pixelColor(8, 9);
        // A red channel within 24 of the blue channel is taken as grey. A tinted picture would
        // differ more.
        EXPECT_LE(std::abs(centre.red() - centre.blue()), 24) << "the disabled image is grey";
    }
    // The 33 buttons are the mode page's 11 pairs, the system page's 4 pairs and the information
    // page's 3 buttons: 22 + 8 + 3.
    EXPECT_EQ(buttons, 33) << "every read and write button of the pages";
}

TEST_F(LayoutTest, StatusLampsByRole) {
    TfrmMain& w = CreateForm();
    int lamps = 0;
    for (QLabel* image : FindChild<QGroupBox>(w, "gbData")->findChildren<QLabel*>()) {
        const QString name = image->objectName();
        if (!name.startsWith("img"))
            continue;
        ++lamps;
        SCOPED_TRACE(name.toStdString());
        // pixmap() returns a null pixmap when the label holds none, so a lamp without a picture
        // fails here.
        const QPixmap picture = image->pixmap();
        ASSERT_FALSE(picture.isNull());
        const QColor glass = picture.toImage().pixelColor(8, 8);
        // The names mix cases such as ERR, err, NOERR, noerr and NA, so the role is matched in
        // lower case.
        const QString role = name.toLower();
        // "noerr" must be tested before "err", because every name ending in "noerr" also ends in
        // "err".
        if (role.endsWith("noerr")) {
            EXPECT_GT(glass.green(), glass.red() + 60);
        } else if (role.endsWith("err")) {
            EXPECT_GT(glass.red(), glass.green() + 60);
        } else {
            ASSERT_TRUE(role.endsWith("na"));
            // If the largest and smallest channel differ by at most 8, the pixel is grey, meaning
            // not available.
            EXPECT_LE(std::max({glass.red(), glass.green(), glass.blue()}) -
                          std::min({glass.red(), glass.green(), glass.blue()}),
                      8);
        }
    }
    // 21 lamps means 7 indicators with three pictures each.
    EXPECT_EQ(lamps, 21);
}

TEST_F(LayoutTest, MenuItemsAndCaptions) {
    TfrmMain& w = CreateForm();
    auto* MainMenu1 = FindChild<QMenuBar>(w, "MainMenu1");
    EXPECT_EQ(w.menuBar(), MainMenu1);
    // An assertion is used because the next lines index actions 0 and 1.
    ASSERT_EQ(MainMenu1->actions().size(), 2);
    auto* mnuSettings = FindChild<QMenu>(w, "mnuSettings");
    EXPECT_EQ(MainMenu1->actions()[0]->menu(), mnuSettings);
    auto* mnuHelp = FindChild<QMenu>(w, "mnuHelp");
    EXPECT_EQ(MainMenu1->actions()[1]->menu(), mnuHelp);
    EXPECT_EQ(mnuSettings->title(), "Настройка");
    EXPECT_EQ(mnuHelp->title(), "Помощь");
    // The list is compared as a whole, so the items must appear in exactly this order with no
    // extra actions.
    EXPECT_EQ(mnuSettings->actions(),
              (QList<QAction*>{FindChild<QAction>(w, "mnuMode"), FindChild<QAction>(w, "mnuPort"),
                               FindChild<QAction>(w, "mnuParameters"),
                               FindChild<QAction>(w, "mnuInformation"),
                               FindChild<QAction>(w, "mnuData")}));
    auto* mnuAbout = FindChild<QAction>(w, "mnuAbout");
    EXPECT_EQ(mnuHelp->actions(), QList<QAction*>{mnuAbout});
    EXPECT_EQ(mnuAbout->text(), "О программе ...");
}

// Tab walks each box's fields in the order of the window's tables: the left panel's speed list
// before its port list, the name box's write button before its read button.
TEST_F(LayoutTest, TabOrder) {
    TfrmMain& w = CreateForm();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The walk starts at `first` with a Tab focus reason. It then sends Tab to whichever widget
    // has focus at that moment, so after one mismatch the following checks run from the wrong
    // widget.
    const auto walk = [&w](QWidget* first, const std::vector<QWidget*>& next) {
        first->setFocus(Qt::TabFocusReason);
        // Focus may only settle after events are processed, so QTRY_COMPARE polls until it does.
        QTRY_COMPARE(QApplication::focusWidget(), first);
        for (QWidget* expected : next) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), expected)
                << "expected " << expected->objectName().toStdString() << ", got "
                << (QApplication::focusWidget()
                        ? QApplication::focusWidget()->objectName().toStdString()
                        : std::string("none"));
        }
    };
    // Speed comes before port, and the walk ends at the device number field.
    walk(FindChild<QComboBox>(w, "cmbSpeed"),
         {FindChild<QComboBox>(w, "cmbPort"), FindChild<QComboBox>(w, "cmbParity"),
          FindChild<QComboBox>(w, "cmbStopBit"), FindChild<TEdit>(w, "edtDevNumber")});

    auto* gbInformation = FindChild<QGroupBox>(w, "gbInformation");
    // Pages start hidden, and hidden widgets cannot take focus. Each page is shown only for its
    // walk and hidden again, so later walks see the same state as before.
    gbInformation->show();
    walk(FindChild<TEdit>(w, "edtInformationDevName"),
         {FindChild<QPushButton>(w, "btnInformationDevNameWr"),
          FindChild<QPushButton>(w, "btnInformationDevNameRd"),
          FindChild<QPushButton>(w, "btnInformationProgVerRd"),
          FindChild<TEdit>(w, "edtInformationProgVer")});
    gbInformation->hide();

    auto* gbPort = FindChild<QGroupBox>(w, "gbPort");
    gbPort->show();
    // Each box's read and write buttons come before its list.
    walk(FindChild<TEdit>(w, "edtPortNetAddr"),
         {FindChild<QPushButton>(w, "btnPortNetAddrRd"),
          FindChild<QPushButton>(w, "btnPortNetAddrWr"),
          FindChild<QPushButton>(w, "btnPortSpeedRd"), FindChild<QPushButton>(w, "btnPortSpeedWr"),
          FindChild<QComboBox>(w, "cmbPortSpeed"), FindChild<QPushButton>(w, "btnPortStopBitRd"),
          FindChild<QPushButton>(w, "btnPortStopBitWr"), FindChild<QComboBox>(w, "cmbPortStopBit"),
          FindChild<QPushButton>(w, "btnPortParityRd"),
          FindChild<QPushButton>(w, "btnPortParityWr"), FindChild<QComboBox>(w, "cmbPortParity")});
    gbPort->hide();
}
