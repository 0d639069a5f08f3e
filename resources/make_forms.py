#!/usr/bin/env python3
"""Writes mainform.ui and about.ui from the control tables below.

The window is laid out with absolute geometry, control by control, so a table is easier to keep
right than Designer's XML. The build never runs this script: it compiles the .ui files, which are
committed beside it. Run it again after changing a table:  python3 resources/make_forms.py
Given a folder, it writes the files there instead (the tests compare them with the committed ones).
"""

import os
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

# The window's own font, and the two named fonts of single controls matched with families that
# exist on a Debian desktop. uic takes whole points only; at 96 dpi 8 pt is 10.7 px, 18 pt is 24 px
# and 48 pt is 64 px. The window sets its 11 px base font itself; the application's font
# (platform/style.cpp) narrows it to the widths the captions below were measured in.
FORM_FONT = ("Liberation Sans", 8)
READING_FONT = ("DejaVu Sans", 18)  # a 24 px Tahoma
DIGIT_FONT = ("Liberation Sans", 48)  # a 64 px Arial

RED = (255, 0, 0)
TEAL = (0, 128, 128)

READ_ICON = (":/glyphs/read.svg", ":/glyphs/read-disabled.svg")
WRITE_ICON = (":/glyphs/write.svg", ":/glyphs/write-disabled.svg")


# --- properties -----------------------------------------------------------------------------


class Raw:
    """A property value already written as .ui XML."""

    def __init__(self, xml):
        self.xml = xml


def rect(x, y, w, h):
    return Raw(f"<rect><x>{x}</x><y>{y}</y><width>{w}</width><height>{h}</height></rect>")


def size(w, h):
    return Raw(f"<size><width>{w}</width><height>{h}</height></size>")


def enum(value):
    return Raw(f"<enum>{value}</enum>")


def set_(value):
    return Raw(f"<set>{value}</set>")


def string(text, notr=True):
    attr = ' notr="true"' if notr else ""
    return Raw(f"<string{attr}>{escape(text)}</string>")


def font(family, points):
    return Raw(f"<font><family>{escape(family)}</family><pointsize>{points}</pointsize></font>")


def icon(normal, disabled=None):
    xml = f'<iconset resource="tune.qrc"><normaloff>{normal}</normaloff>'
    if disabled:
        xml += f"<disabledoff>{disabled}</disabledoff>"
    return Raw(xml + "</iconset>")


def pixmap(path):
    return Raw(f'<pixmap resource="tune.qrc">{path}</pixmap>')


def text_palette(colour, roles=("WindowText", "Text", "ButtonText")):
    """A text colour for the active and inactive window; disabled text stays greyed."""
    r, g, b = colour
    brush = (
        '<brush brushstyle="SolidPattern"><color alpha="255">'
        f"<red>{r}</red><green>{g}</green><blue>{b}</blue></color></brush>"
    )
    group = "".join(f'<colorrole role="{role}">{brush}</colorrole>' for role in roles)
    return Raw(f"<palette><active>{group}</active><inactive>{group}</inactive><disabled/></palette>")


def clear_base_palette():
    """An edit drawn without a field colour of its own: it shows the face of the box it is on."""
    brush = ('<brush brushstyle="NoBrush"><color alpha="255">'
             "<red>255</red><green>255</green><blue>255</blue></color></brush>")
    group = f'<colorrole role="Base">{brush}</colorrole>'
    return Raw(f"<palette><active>{group}</active><inactive>{group}</inactive>"
               f"<disabled>{group}</disabled></palette>")


def value_xml(value):
    if isinstance(value, Raw):
        return value.xml
    if isinstance(value, bool):
        return f"<bool>{'true' if value else 'false'}</bool>"
    if isinstance(value, int):
        return f"<number>{value}</number>"
    if isinstance(value, str):
        return f"<string>{escape(value)}</string>"
    raise TypeError(value)


# --- widgets --------------------------------------------------------------------------------


class W:
    def __init__(self, cls, name, geometry=None, children=(), **props):
        self.cls = cls
        self.name = name
        self.props = []
        if geometry is not None:
            self.props.append(("geometry", rect(*geometry)))
        self.props += [(key, value) for key, value in props.items() if value is not None]
        self.children = list(children)
        self.items = []  # combo box entries
        self.extra = []  # raw XML inside the widget (menus' actions)

    def xml(self, indent):
        pad = " " * indent
        out = [f'{pad}<widget class="{self.cls}" name="{self.name}">']
        for key, value in self.props:
            stdset = ' stdset="0"' if key.startswith("_") else ""
            out.append(f'{pad} <property name="{key.lstrip("_")}"{stdset}>{value_xml(value)}</property>')
        for item in self.items:
            out.append(f'{pad} <item><property name="text"><string>{escape(item)}</string></property></item>')
        for child in self.children:
            out.append(child.xml(indent + 1))
        for line in self.extra:
            out.append(f"{pad} {line}")
        out.append(f"{pad}</widget>")
        return "\n".join(out)

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()


def group(name, geometry, title, *children, **props):
    return W("QGroupBox", name, geometry, children, title=title, **props)


def label(name, geometry, text, wrap=False, **props):
    return W(
        "QLabel", name, geometry, text=text, textFormat=enum("Qt::PlainText"),
        wordWrap=True if wrap else None, **props
    )


def edit(name, geometry, text=None, cls="TEdit", **props):
    # The edit's text is TEdit::SetText/Text; Qt's setText is closed on it. The form's initial
    # text goes through the property system (stdset="0"), which sets the line before any handler
    # is bound, as setText did.
    return W(cls, name, geometry, _text=text, **props)


def combo(name, geometry, items=()):
    widget = W("QComboBox", name, geometry, editable=False)
    widget.items = list(items)
    if items:
        widget.props.append(("currentIndex", -1))
    return widget


def updown(name, geometry):
    return W("TUpDown", name, geometry)


def glyph_button(name, geometry, kind, caption=True):
    normal, disabled = READ_ICON if kind == "read" else WRITE_ICON
    text = ("Прочитать" if kind == "read" else "Записать") if caption else None
    return W(
        "QPushButton", name, geometry, text=text, icon=icon(normal, disabled),
        iconSize=size(16, 16), autoDefault=False
    )


def rd(name, x, y, caption=True, w=80, h=25):
    return glyph_button(name, (x, y, w, h), "read", caption)


def wr(name, x, y, caption=True, w=80, h=25):
    return glyph_button(name, (x, y, w, h), "write", caption)


def bevel(name, geometry):
    return W("QFrame", name, geometry, frameShape=enum("QFrame::Box"),
             frameShadow=enum("QFrame::Sunken"))


def lamp(name, geometry, colour):
    return W("QLabel", name, geometry, pixmap=pixmap(f":/lamps/{colour}.svg"),
             scaledContents=True, visible=False)


def reading_field(name, geometry):
    # A borderless field on the button face: the reading reads like the instrument's display.
    return edit(name, geometry, cls="TEdit", frame=False, font=font(*READING_FONT),
                palette=clear_base_palette())


# --- the main window ------------------------------------------------------------------------

TOOL_BUTTONS = [
    ("sbStart", 0, "Старт", "start"),
    ("sbStop", 74, "Стоп", "stop"),
    ("sbMode", 148, "Режим", "mode"),
    ("sbPort", 222, "Порт", "port"),
    ("sbCalibration", 296, "Калибровка", "calibration"),
    ("sbInformation", 370, "Информация", "information"),
    ("sbData", 444, "Показания", "data"),
    ("sbExit", 518, "Выход", "exit"),
]

CLIENT_W, CLIENT_H = 750, 423
TOOLBAR_H, PANEL_W, STATUS_H = 50, 185, 19
PAGE = (PANEL_W, TOOLBAR_H, CLIENT_W - PANEL_W, CLIENT_H - TOOLBAR_H - STATUS_H)


def tool_bar():
    buttons = [
        W("TSpeedButton", name, (left, 0, 74, 46), text=text, icon=icon(f":/toolbar/{pic}.svg"),
          iconSize=size(24, 24), toolButtonStyle=enum("Qt::ToolButtonTextUnderIcon"),
          autoRaise=True, focusPolicy=enum("Qt::NoFocus"))
        for name, left, text, pic in TOOL_BUTTONS
    ]
    return W("QFrame", "pnlToolBar", (0, 0, CLIENT_W, TOOLBAR_H), buttons,
             frameShape=enum("QFrame::StyledPanel"), frameShadow=enum("QFrame::Sunken"),
             lineWidth=1)


def left_panel():
    # Children in tab order; the speed list comes before the port list.
    computer = group(
        "gpComputer", (8, 8, 165, 142), "Компьютер",
        label("lblSpeed", (8, 52, 48, 13), "Скорость"),
        combo("cmbSpeed", (63, 47, 81, 21)),
        label("lblPort", (31, 22, 25, 13), "Порт"),
        combo("cmbPort", (63, 17, 81, 21)),
        label("lblParity", (13, 79, 42, 13), "Паритет"),
        combo("cmbParity", (63, 77, 81, 21), ["Нет", "Чет", "Нечет"]),
        label("lblStopBit", (12, 105, 45, 24), "Число стоп-бит", wrap=True),
        combo("cmbStopBit", (62, 107, 81, 21), ["1", "1.5", "2"]),
    )
    device = group(
        "gbDevice", (8, 156, 165, 50), "Прибор",
        label("Label6", (22, 20, 34, 13), "Номер"),
        edit("edtDevNumber", (63, 16, 64, 21), "0"),
        updown("UpDownDevNumber", (127, 16, 17, 21)),
    )
    errors = group(
        "gbErrors", (8, 213, 165, 127), "",
        label("lblErrors", (2, 15, 161, 110), "", wrap=True,
              alignment=set_("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignTop")),
    )
    return W("QFrame", "pnlMainPanel", (0, TOOLBAR_H, PANEL_W, PAGE[3]),
             [computer, device, errors], frameShape=enum("QFrame::StyledPanel"),
             frameShadow=enum("QFrame::Sunken"), lineWidth=1)


def page(name, title, *children):
    return W("QGroupBox", name, PAGE, children, title=title, visible=False)


def mode_page():
    dead_space = group(
        "gbDeadSpace", (5, 14, 257, 58), "Зона нечувствительности, %",
        edit("edtModeDeadSpace", (16, 20, 60, 21), cls="TMaskEdit", maxLength=3),
        rd("btnModeDeadSpaceRd", 84, 19),
        wr("btnModeDeadSpaceWr", 169, 19),
    )
    brightness = group(
        "gbModeBrightness", (268, 14, 291, 58), "Яркость свечения индикаторов",
        W("QSlider", "TrackBarBrightness", (4, 18, 109, 33),
          orientation=enum("Qt::Horizontal"), minimum=0, maximum=2, singleStep=1, pageStep=1,
          value=0, tickPosition=enum("QSlider::TicksBelow"), tickInterval=1),
        rd("btnModeBrightnessRd", 118, 19),
        wr("btnModeBrightnessWr", 202, 19),
    )

    def row(stem, caption, label_x, label_y, top):
        # Label, field, read and write buttons of one real-valued parameter.
        return [
            label(f"lblMode{stem}", (label_x, label_y, 93 - label_x, 13), caption),
            edit(f"edtMode{stem}", (93, top, 69, 21)),
            rd(f"btnMode{stem}Rd", 165, top - 2),
            wr(f"btnMode{stem}Wr", 248, top - 2),
        ]

    real_signal = group(
        "gbModeRElSignal", (5, 71, 335, 88), "Реальный электрический сигнал",
        *row("RElSignalBottomRange", "Нижняя граница", 5, 25, 21),
        *row("RElSignalTopRange", "Верхняя граница", 5, 55, 51),
    )
    demand = group(
        "gbModeDemandRange", (5, 159, 335, 144), "Заказанный диапазон",
        *row("RangeSet", "Уставка", 46, 24, 21),
        *row("BottomRange", "Нижняя граница", 5, 55, 51),
        *row("TopRange", "Верхняя граница", 5, 85, 81),
        label("lblModeUnit", (33, 108, 56, 26), "Единица измерения", wrap=True),
        edit("edtModeUnit", (93, 111, 69, 21), cls="TMaskEdit", maxLength=6),
        rd("btnModeUnitRd", 165, 109),
        wr("btnModeUnitWr", 248, 109),
    )
    # The four digits stand left to right for positions 4..1; each radio sits where its digit's
    # decimal point is drawn, so the radios come after the digits to lie above them.
    digits = [
        W("QLabel", f"lblModeDecimalPointPos{n}", (left, 15, 40, 69), text="0",
          textFormat=enum("Qt::PlainText"), frameShape=enum("QFrame::Panel"),
          frameShadow=enum("QFrame::Sunken"), font=font(*DIGIT_FONT), palette=text_palette(TEAL),
          alignment=set_("Qt::AlignHCenter|Qt::AlignTop"), indent=0)
        for n, left in ((4, 8), (3, 48), (2, 88), (1, 128))
    ]
    radios = [
        W("QRadioButton", f"radioModeDecimalPointPos{n}", (left, 72, 11, 11), text="",
          autoExclusive=True, checked=False)
        for n, left in ((4, 35), (3, 75), (2, 114), (1, 155))
    ]
    decimal_point = group(
        "gbModeDecimalPointPos", (345, 71, 214, 88), "Позиция децимальной точки",
        *digits, *radios,
        rd("btnModeDecimalPointPosRd", 177, 19, caption=False, w=25),
        wr("btnModeDecimalPointPosWr", 178, 51, caption=False, w=25),
    )
    scale_type = W("TRadioGroup", "rgModeScaleType", (345, 159, 214, 89), title="Тип шкалы")
    blink = group(
        "gbModeBlink", (5, 303, 335, 48), "Флаг мигания при достижении уставки",
        W("QCheckBox", "checkModeBlink", (6, 22, 155, 17), text="мигать при достижении",
          checked=False),
        rd("btnModeBlinkRd", 165, 17),
        wr("btnModeBlinkWr", 248, 17),
    )
    return page(
        "gbMode", "Режим", dead_space, brightness, real_signal, decimal_point, demand, scale_type,
        rd("btnModeScaleTypeRd", 372, 251), wr("btnModeScaleTypeWr", 455, 251), blink,
    )


def port_page():
    def box(name, geometry, title, list_name, items, netaddr=False):
        if netaddr:
            controls = [
                edit("edtPortNetAddr", (45, 19, 27, 21), "1"),
                updown("UpDownPortNetAddr", (72, 19, 16, 21)),
            ]
        else:
            controls = []
        stem = name[2:]
        buttons = [rd(f"btn{stem}Rd", 95, 17), wr(f"btn{stem}Wr", 180, 17)]
        if netaddr:
            return group(name, geometry, title, *controls, *buttons)
        # The buttons come before the list in these boxes' tab order.
        return group(name, geometry, title, *buttons, combo(list_name, (8, 19, 81, 21), items))

    return page(
        "gbPort", "Системные параметры",
        box("gbPortNetAddr", (9, 24, 268, 49), "Сетевой адрес", None, (), netaddr=True),
        box("gbPortSpeed", (287, 23, 269, 49), "Скорость", "cmbPortSpeed", ()),
        box("gbPortStopBit", (9, 79, 269, 49), "Число стоп-бит", "cmbPortStopBit", ["1", "2"]),
        box("gbPortParity", (287, 79, 269, 49), "Паритет", "cmbPortParity",
            ["Нет", "Чет", "Нечет"]),
    )


def calibration_page():
    return page(
        "gbCalibration", "Калибровка",
        group("gbClbrData", (120, 24, 289, 65), "Текущие показания",
              reading_field("edtClbrData", (8, 24, 273, 35))),
        W("QPushButton", "btnClbrBottom", (64, 112, 177, 25), text="Нижнее значение диапазона",
          autoDefault=False),
        W("QPushButton", "btnClbrTop", (320, 112, 177, 25), text="Верхнее значение диапазона",
          autoDefault=False),
    )


def information_page():
    def field(name):
        return edit(name, (10, 18, 205, 21), frame=False)

    return page(
        "gbInformation", "Информация",
        group("gbInformationDevName", (8, 24, 226, 81), "Имя прибора",
              field("edtInformationDevName"),
              wr("btnInformationDevNameWr", 117, 44),
              rd("btnInformationDevNameRd", 33, 44)),
        group("gbInformationProgVer", (243, 24, 226, 81), "Версия программы",
              rd("btnInformationProgVerRd", 71, 44),
              field("edtInformationProgVer")),
    )


def indicator(stem, error, noerror, na, bevel_left, bevel_w, picture_left, label_left, label_w,
              caption, two_lines, red):
    top_label, h_label = (17, 26) if two_lines else (24, 13)
    props = {"palette": text_palette(RED)} if red else {}
    return [
        bevel(f"bvlData{stem}", (bevel_left, 16, bevel_w, 30)),
        lamp(f"imgData{error}", (picture_left, 24, 16, 16), "red"),
        lamp(f"imgData{noerror}", (picture_left, 24, 16, 16), "green"),
        lamp(f"imgData{na}", (picture_left, 24, 16, 16), "grey"),
        label(f"lblData{stem}", (label_left, top_label, label_w, h_label), caption,
              wrap=two_lines, **props),
    ]


def data_page():
    self_diag = [
        ("PZUerr", "PZUerr", "PZUnoerr", "PZUna", 18, 28, 57, 64, "ошибка ПЗУ", True),
        ("OZUerr", "OZUerr", "OZUnoerr", "OZUna", 206, 214, 246, 64, "ошибка ОЗУ", False),
        ("EEPROMerr", "EEPROMerr", "EEPROMnoerr", "EEPROMna", 395, 403, 427, 87,
         "ошибка EEPROM", False),
    ]
    stored = [
        ("SysParamErr", "SysParamERR", "SysParamNOERR", "SysParamNA", 5, 9, 28, 97,
         "ошибка системных параметров", True),
        ("ClbrParamErr", "ClbrParamERR", "ClbrParamNOERR", "ClbrParamNA", 138, 142, 161, 102,
         "ошибка параметров калибровки", False),
        ("IndParamErr", "IndParamERR", "IndParamNOERR", "IndParamNA", 271, 275, 294, 102,
         "ошибка параметров индикации", False),
        ("DevNameErr", "DevNameERR", "DevNameNOERR", "DevNameNA", 404, 408, 427, 102,
         "ошибка параметров имени прибора", False),
    ]
    diag_children = []
    for stem, e, n, a, bl, pl, ll, lw, cap, red in self_diag:
        diag_children += indicator(stem, e, n, a, bl, 124, pl, ll, lw, cap, False, red)
    stored_children = []
    for stem, e, n, a, bl, pl, ll, lw, cap, red in stored:
        stored_children += indicator(stem, e, n, a, bl, 128, pl, ll, lw, cap, True, red)
    return page(
        "gbData", "Показания",
        group("gbDataCurrent", (16, 32, 537, 65), "Текущие показания",
              reading_field("edtDataCur", (8, 24, 521, 33))),
        group("gbDataSelfDiag", (16, 112, 537, 57), "Самодиагностика прибора", *diag_children),
        group("gbEEPROMerr", (16, 184, 537, 57), "Ошибки EEPROM", *stored_children),
    )


MENU = [
    ("mnuSettings", "Настройка", [
        ("mnuMode", "Режим"),
        ("mnuPort", "Порт"),
        ("mnuParameters", "Калибровка"),
        ("mnuInformation", "Информация"),
        ("mnuData", "Показания"),
    ]),
    ("mnuHelp", "Помощь", [("mnuAbout", "О программе ...")]),
]


def menu_bar():
    bar = W("QMenuBar", "MainMenu1", (0, 0, CLIENT_W, 22))
    for name, title, items in MENU:
        menu = W("QMenu", name, title=title)
        menu.extra = [f'<addaction name="{item}"/>' for item, _ in items]
        bar.children.append(menu)
    bar.extra = [f'<addaction name="{name}"/>' for name, _, _ in MENU]
    return bar


FOCUSABLE = {"TEdit", "TMaskEdit", "QComboBox", "QPushButton", "QRadioButton", "QCheckBox",
             "QSlider"}


def main_form():
    pages = [mode_page(), port_page(), calibration_page(), information_page(), data_page()]
    central = W("QWidget", "centralWidget", None,
                [tool_bar(), left_panel(), *pages,
                 W("QStatusBar", "StatusBar1", (0, CLIENT_H - STATUS_H, CLIENT_W, STATUS_H),
                   sizeGripEnabled=False)],
                minimumSize=size(CLIENT_W, CLIENT_H), maximumSize=size(CLIENT_W, CLIENT_H))
    window = W("QMainWindow", "frmMain", (0, 0, CLIENT_W, CLIENT_H + 18), [central],
               windowTitle="frmMain", font=font(*FORM_FONT))
    window.children.append(menu_bar())
    actions = [f'<action name="{item}"><property name="text"><string>{escape(text)}</string>'
               "</property></action>" for _, _, items in MENU for item, text in items]
    window.extra = actions
    tabstops = [w.name for w in central.walk() if w.cls in FOCUSABLE]
    return ui("TfrmMain", window, tabstops)


def about_form():
    panel = W("QFrame", "Panel1", (8, 8, 281, 121), [
        W("QLabel", "Image1", (8, 8, 49, 49), alignment=set_("Qt::AlignCenter"),
          scaledContents=False),
        label("ProductName", (88, 16, 185, 33), "", wrap=True,
              alignment=set_("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignTop")),
        label("Version", (88, 48, 137, 13), "Версия 1.0 от 28.05.2008 г."),
    ], frameShape=enum("QFrame::Box"), frameShadow=enum("QFrame::Sunken"), lineWidth=1)
    dialog = W("QDialog", "frmAbout", (0, 0, 298, 173), [
        panel,
        W("QPushButton", "OKButton", (111, 140, 75, 25), text="OK", default=True,
          autoDefault=True),
    ], windowTitle="О программе", font=font(*FORM_FONT), minimumSize=size(298, 173),
        maximumSize=size(298, 173), modal=True)
    return ui("TfrmAbout", dialog, [])


def ui(cls, top, tabstops):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by make_forms.py; edit the tables there and run it again. -->",
           '<ui version="4.0">', f" <class>{cls}</class>", top.xml(1)]
    if any(w.cls.startswith("T") for w in top.walk()):
        out.append(" <customwidgets>")
        for name, base, header in (("TEdit", "QLineEdit", "edit"),
                                   ("TMaskEdit", "TEdit", "maskedit"),
                                   ("TUpDown", "QWidget", "updown"),
                                   ("TRadioGroup", "QGroupBox", "radiogroup"),
                                   ("TSpeedButton", "QToolButton", "speedbutton")):
            out.append(f"  <customwidget><class>{name}</class><extends>{base}</extends>"
                       f"<header>platform/{header}.h</header></customwidget>")
        out.append(" </customwidgets>")
    if tabstops:
        out.append(" <tabstops>")
        out += [f"  <tabstop>{name}</tabstop>" for name in tabstops]
        out.append(" </tabstops>")
    out.append(' <resources><include location="tune.qrc"/></resources>')
    out.append(" <connections/>")
    out.append("</ui>")
    return "\n".join(out) + "\n"


def main(folder):
    for file_name, text in (("mainform.ui", main_form()), ("about.ui", about_form())):
        with open(os.path.join(folder, file_name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else HERE)
