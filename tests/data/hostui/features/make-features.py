#!/usr/bin/env python3
"""Writes the small drawings that show one rendering feature each.

Usage: tests/data/hostui/features/make-features.py [OUT_DIR]

Every drawing has one page; shapes are placed in page inches (y up) and sized
so that a test can tell where the feature shows. The files are kept in the
repository; run this again after changing it.
"""
import os
import struct
import sys
import zipfile

NS = ("xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
      "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'")
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_REL = "http://schemas.microsoft.com/visio/2010/relationships"
IMAGE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"
OLE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject"

FACES = ("<FaceNames>"
         "<FaceName ID='1' NameU='Calibri' Panose='2 15 5 2 2 2 4 3 2 4'/>"
         "<FaceName ID='2' NameU='Times New Roman' Panose='2 2 6 3 5 4 5 2 3 4'/>"
         "<FaceName ID='3' NameU='Courier New' Panose='2 7 3 9 2 2 5 2 4 4'/>"
         "<FaceName ID='4' NameU='Cambria' Panose='2 4 5 3 5 4 6 3 2 4'/>"
         "<FaceName ID='5' NameU='Jotlet Unknown Serif' Panose='2 2 6 3 5 4 5 2 3 4'/>"
         "</FaceNames>")


def cell(name, value, unit=None):
    u = f" U='{unit}'" if unit else ""
    return f"<Cell N='{name}' V='{value}'{u}/>"


def rect_geometry():
    rows = [("RelMoveTo", 0, 0), ("RelLineTo", 1, 0), ("RelLineTo", 1, 1), ("RelLineTo", 0, 1),
            ("RelLineTo", 0, 0)]
    out = "<Section N='Geometry' IX='0'>"
    for i, (t, x, y) in enumerate(rows, 1):
        out += f"<Row T='{t}' IX='{i}'>{cell('X', x)}{cell('Y', y)}</Row>"
    return out + "</Section>"


def line_geometry(width):
    return ("<Section N='Geometry' IX='0'>"
            f"<Row T='MoveTo' IX='1'>{cell('X', 0)}{cell('Y', 0)}</Row>"
            f"<Row T='LineTo' IX='2'>{cell('X', width)}{cell('Y', 0)}</Row></Section>")


def box(sid, name, pin, size, cells="", extra="", text=None, geometry=None):
    w, h = size
    out = (f"<Shape ID='{sid}' NameU='{name}' Name='{name}' Type='Shape' LineStyle='0' "
           "FillStyle='0' TextStyle='0'>"
           + cell("PinX", pin[0]) + cell("PinY", pin[1]) + cell("Width", w) + cell("Height", h)
           + cell("LocPinX", w / 2) + cell("LocPinY", h / 2) + cells + extra
           + (geometry if geometry is not None else rect_geometry()))
    if text is not None:
        out += f"<Text>{text}</Text>"
    return out + "</Shape>"


def fixed_time(z):
    """writestr with one fixed date, so that the files come out the same each run."""
    write = z.writestr

    def writestr(name, data):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        write(info, data)
    return writestr


def write_drawing(path, shapes, page_cells, document_extra="", media=(), page_rels=()):
    """media: (part name under visio/, bytes); page_rels: (id, type, target)."""
    pages = ("<?xml version='1.0' encoding='utf-8' ?>"
             f"<Pages {NS} xml:space='preserve'><Page ID='0' NameU='Page-1' Name='Page-1'>"
             f"<PageSheet LineStyle='0' FillStyle='0' TextStyle='0'>{page_cells}</PageSheet>"
             "<Rel r:id='rId1'/></Page></Pages>")
    page = ("<?xml version='1.0' encoding='utf-8' ?>"
            f"<PageContents {NS} xml:space='preserve'><Shapes>{shapes}</Shapes></PageContents>")
    document = ("<?xml version='1.0' encoding='utf-8' ?>"
                f"<VisioDocument {NS} xml:space='preserve'>{FACES}"
                "<StyleSheets><StyleSheet ID='0' NameU='No Style' Name='No Style'>"
                + cell("LineWeight", 0.01) + cell("LineColor", 0) + cell("LinePattern", 1)
                + cell("FillForegnd", 1) + cell("FillBkgnd", 0) + cell("FillPattern", 1)
                + "<Section N='Character'><Row IX='0'>" + cell("Font", "Calibri")
                + cell("Color", 0) + cell("Size", 0.1666666666666667) + "</Row></Section>"
                "</StyleSheet></StyleSheets>" + document_extra + "</VisioDocument>")
    content_types = (
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
        "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
        "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
        "<Default Extension='xml' ContentType='application/xml'/>"
        "<Default Extension='emf' ContentType='image/x-emf'/>"
        "<Default Extension='wmf' ContentType='image/x-wmf'/>"
        "<Default Extension='png' ContentType='image/png'/>"
        "<Default Extension='bin' ContentType='application/vnd.openxmlformats-officedocument.oleObject'/>"
        "<Override PartName='/visio/document.xml' ContentType='application/vnd.ms-visio.drawing.main+xml'/>"
        "<Override PartName='/visio/pages/pages.xml' ContentType='application/vnd.ms-visio.pages+xml'/>"
        "<Override PartName='/visio/pages/page1.xml' ContentType='application/vnd.ms-visio.page+xml'/>"
        "</Types>")

    def rels(items):
        body = "".join(f"<Relationship Id='{i}' Type='{t}' Target='{target}'/>"
                       for i, t, target in items)
        return ("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
                f"<Relationships xmlns='{REL_NS}'>{body}</Relationships>")

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr = fixed_time(z)
        z.writestr("[Content_Types].xml", content_types)
        z.writestr("_rels/.rels", rels([("rId1", f"{DOC_REL}/document", "visio/document.xml")]))
        z.writestr("visio/document.xml", document)
        z.writestr("visio/_rels/document.xml.rels",
                   rels([("rId1", f"{DOC_REL}/pages", "pages/pages.xml")]))
        z.writestr("visio/pages/pages.xml", pages)
        z.writestr("visio/pages/_rels/pages.xml.rels",
                   rels([("rId1", f"{DOC_REL}/page", "page1.xml")]))
        z.writestr("visio/pages/page1.xml", page)
        if page_rels:
            z.writestr("visio/pages/_rels/page1.xml.rels", rels(page_rels))
        for name, data in media:
            z.writestr("visio/" + name, data)


def letter(width=8.5, height=11, scale="", extra=""):
    return (cell("PageWidth", width) + cell("PageHeight", height) + scale + extra)


def char_section(*rows):
    out = "<Section N='Character'>"
    for ix, cells in enumerate(rows):
        out += f"<Row IX='{ix}'>{cells}</Row>"
    return out + "</Section>"


def para_section(*rows):
    out = "<Section N='Paragraph'>"
    for ix, cells in enumerate(rows):
        out += f"<Row IX='{ix}'>{cells}</Row>"
    return out + "</Section>"


def scale_drawing(out):
    # A plan at 1 in = 12 ft on 11 x 8.5 in paper: the page is 132 x 102 ft.
    k = 144
    shapes = box(1, "Room", (66 * 12, 51 * 12), (240, 180),
                 cell("FillForegnd", "#ff0000") + cell("LineWeight", 0.02)
                 + char_section(cell("Size", 12 / 72)), text="Living room")
    shapes += box(2, "Wall", (30 * 12, 20 * 12), (120, 6), cell("FillForegnd", "#0000ff"))
    write_drawing(os.path.join(out, "scale.vsdx"), shapes,
                  letter(11 * k, 8.5 * k,
                         cell("PageScale", 1, "IN") + cell("DrawingScale", k, "FT")))


def fonts_drawing(out):
    # The same words in four faces, one shape each, left aligned at 24 pt.
    words = "Quick brown foxes jump"
    left = para_section(cell("HorzAlign", 0))
    shapes = ""
    for sid, (face, y) in enumerate([("1", 9.5), ("Times New Roman", 7.5), ("3", 5.5),
                                     ("Themed", 3.5), ("5", 1.5)], 1):
        shapes += box(sid, f"Face{sid}", (4.25, y), (7, 1),
                      cell("LinePattern", 0) + cell("FillPattern", 0)
                      + char_section(cell("Font", face) + cell("Size", 24 / 72)) + left,
                      text=words)
    theme = ("<a:theme xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main' name='T'>"
             "<a:themeElements><a:fontScheme name='F'><a:majorFont><a:latin typeface='Cambria'/>"
             "</a:majorFont><a:minorFont><a:latin typeface='Cambria'/></a:minorFont>"
             "</a:fontScheme></a:themeElements></a:theme>")
    path = os.path.join(out, "fonts.vsdx")
    write_drawing(path, shapes, letter())
    # The theme hangs off the document.
    with zipfile.ZipFile(path, "a") as z:
        z.writestr = fixed_time(z)
        z.writestr("visio/theme/theme1.xml", theme)
    rewrite(path, "visio/_rels/document.xml.rels",
            lambda s: s.replace("</Relationships>",
                                "<Relationship Id='rId9' Type='http://schemas.openxmlformats.org/"
                                "officeDocument/2006/relationships/theme' "
                                "Target='theme/theme1.xml'/></Relationships>"))


def rewrite(path, part, change):
    with zipfile.ZipFile(path) as z:
        items = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr = fixed_time(z)
        for name, data in items:
            if name == part:
                data = change(data.decode("utf-8")).encode("utf-8")
            z.writestr(name, data)


def runs_drawing(out):
    # One shape, two paragraphs. The first, left aligned, has a plain run, a
    # bold red run and a 36 pt run; the second is right aligned, bulleted and
    # indented by an inch.
    chars = char_section(cell("Size", 12 / 72) + cell("Color", "#000000"),
                         cell("Style", 1) + cell("Color", "#ff0000") + cell("Size", 12 / 72),
                         cell("Size", 36 / 72) + cell("Color", "#0000ff"),
                         cell("Style", 6) + cell("Color", "#00a000") + cell("Size", 12 / 72))
    paras = para_section(cell("HorzAlign", 0),
                         cell("HorzAlign", 2) + cell("IndRight", 1) + cell("Bullet", 1))
    text = ("<cp IX='0'/><pp IX='0'/>plain <cp IX='1'/>REDBOLD <cp IX='2'/>BIG\n"
            "<cp IX='3'/><pp IX='1'/>green italic")
    shapes = box(1, "Runs", (4.25, 5.5), (7, 3),
                 cell("LinePattern", 0) + cell("FillPattern", 0) + chars + paras, text=text)
    write_drawing(os.path.join(out, "runs.vsdx"), shapes, letter())


def gradient_section(*stops):
    out = "<Section N='FillGradient'>"
    for ix, (color, pos) in enumerate(stops):
        out += (f"<Row IX='{ix}'>" + cell("GradientStopColor", color)
                + cell("GradientStopColorTrans", 0) + cell("GradientStopPosition", pos) + "</Row>")
    return out + "</Section>"


def gradient_drawing(out):
    # Top: a linear gradient running down from red to blue (angle 90 degrees),
    # its stops in the shape's FillGradient rows. Middle: the older gradient
    # pattern 25, green on the left fading to white on the right. Bottom: a
    # radial gradient, yellow in the middle, black at the corners.
    no_line = cell("LinePattern", 0)
    shapes = box(1, "Linear", (4.25, 8.5), (4, 2),
                 no_line + cell("FillGradientEnabled", 1) + cell("FillGradientDir", 0)
                 + cell("FillGradientAngle", 1.5707963267949, "DEG")
                 + gradient_section(("#ff0000", 0), ("#0000ff", 1)))
    shapes += box(2, "Pattern25", (4.25, 5.5), (4, 2),
                  no_line + cell("FillPattern", 25) + cell("FillForegnd", "#00ff00")
                  + cell("FillBkgnd", "#ffffff"))
    shapes += box(3, "Radial", (4.25, 2.5), (4, 2),
                  no_line + cell("FillGradientEnabled", 1) + cell("FillGradientDir", 1)
                  + gradient_section(("#ffff00", 0), ("#000000", 1)))
    write_drawing(os.path.join(out, "gradient.vsdx"), shapes, letter())


def pattern_drawing(out):
    # A cross-hatched box: black hatching (pattern 7) over a yellow background.
    shapes = box(1, "Hatched", (4.25, 5.5), (4, 3),
                 cell("LinePattern", 0) + cell("FillPattern", 7) + cell("FillForegnd", "#000000")
                 + cell("FillBkgnd", "#ffff00"))
    write_drawing(os.path.join(out, "pattern.vsdx"), shapes, letter())


def shadow_drawing(out):
    # A white box with its own grey shadow a quarter inch to the lower right,
    # and a second box whose shadow takes the page's offset (half an inch).
    shadow = cell("ShdwPattern", 1) + cell("ShdwForegnd", "#808080")
    shapes = box(1, "Own", (3, 8), (2, 1),
                 cell("FillForegnd", "#ffffff") + shadow + cell("ShapeShdwType", 1)
                 + cell("ShapeShdwOffsetX", 0.25) + cell("ShapeShdwOffsetY", -0.25))
    shapes += box(2, "PageDefault", (3, 4), (2, 1),
                  cell("FillForegnd", "#ffffff") + shadow + cell("ShapeShdwType", 0))
    write_drawing(os.path.join(out, "shadow.vsdx"), shapes,
                  letter(extra=cell("ShdwOffsetX", 0.5) + cell("ShdwOffsetY", -0.5)))


def lines_drawing(out):
    # Three 6-inch lines, 0.1 in wide: solid with square ends, dashed
    # (pattern 2), and solid with an open arrow head at its end.
    def line(sid, name, y, cells):
        return (f"<Shape ID='{sid}' NameU='{name}' Name='{name}' Type='Shape' LineStyle='0' "
                "FillStyle='0' TextStyle='0'>" + cell("PinX", 1) + cell("PinY", y)
                + cell("Width", 6) + cell("Height", 0) + cell("LocPinX", 0) + cell("LocPinY", 0)
                + cell("BeginX", 1) + cell("BeginY", y) + cell("EndX", 7) + cell("EndY", y)
                + cell("LineWeight", 0.1) + cell("LineColor", "#000000") + cells
                + line_geometry(6) + "</Shape>")
    shapes = line(1, "Square", 9, cell("LineCap", 1))
    shapes += line(2, "Dashed", 6, cell("LinePattern", 2) + cell("LineCap", 1))
    shapes += line(3, "Arrow", 3, cell("EndArrow", 1) + cell("EndArrowSize", 4))
    write_drawing(os.path.join(out, "lines.vsdx"), shapes, letter())


def emf_two_boxes():
    """An EMF 100 x 50 mm: a red box on the left half, a blue one on the right."""
    records = []

    def record(kind, payload):
        records.append(struct.pack("<II", kind, 8 + len(payload)) + payload)

    def brush(index, rgb):
        r, g, b = rgb
        record(39, struct.pack("<IIII", index, 0, r | g << 8 | b << 16, 0))  # CREATEBRUSHINDIRECT

    record(37, struct.pack("<I", 0x80000008))  # SELECTOBJECT NULL_PEN
    brush(1, (255, 0, 0))
    record(37, struct.pack("<I", 1))
    record(43, struct.pack("<iiii", 0, 0, 500, 500))  # RECTANGLE
    brush(2, (0, 0, 255))
    record(37, struct.pack("<I", 2))
    record(43, struct.pack("<iiii", 500, 0, 1000, 500))
    record(14, struct.pack("<III", 0, 16, 20))  # EOF
    body = b"".join(records)
    header_size = 88
    total = header_size + len(body)
    header = struct.pack("<II", 1, header_size)
    header += struct.pack("<iiii", 0, 0, 999, 499)  # bounds, device pixels
    header += struct.pack("<iiii", 0, 0, 10000, 5000)  # frame, 0.01 mm
    header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, total, len(records) + 1, 3, 0, 0, 0,
                          0)
    header += struct.pack("<iiii", 1000, 1000, 100, 100)  # device: 10 pixels a millimetre
    assert len(header) == header_size
    return header + body


def wmf_two_boxes():
    """A placeable WMF 2 x 1 in: a green box on the left half, a blue one on the right."""
    records = []

    def record(function, *words):
        records.append(struct.pack("<IH", 3 + len(words), function)
                       + struct.pack(f"<{len(words)}h", *words))

    def colorref(r, g, b):
        v = r | g << 8 | b << 16
        return (v & 0xFFFF) - (0x10000 if v & 0x8000 else 0), v >> 16

    record(0x020B, 0, 0)  # SETWINDOWORG y, x
    record(0x020C, 500, 1000)  # SETWINDOWEXT height, width
    record(0x02FA, 5, 0, 0, 0, 0)  # CREATEPENINDIRECT PS_NULL: object 0
    record(0x012D, 0)  # SELECTOBJECT 0
    record(0x02FC, 0, *colorref(0, 160, 0), 0)  # CREATEBRUSHINDIRECT: object 1
    record(0x012D, 1)
    record(0x041B, 500, 500, 0, 0)  # RECTANGLE bottom, right, top, left
    record(0x01F0, 1)  # DELETEOBJECT 1
    record(0x02FC, 0, *colorref(0, 0, 255), 0)  # object 1 again
    record(0x012D, 1)
    record(0x041B, 500, 1000, 0, 500)
    record(0x0000)  # EOF
    body = b"".join(records)
    words = (18 + len(body)) // 2
    largest = max(len(r) // 2 for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 2, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1000, 500, 500, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        checksum ^= w
    return placeable + struct.pack("<H", checksum) + header + body


def picture_shape(sid, name, pin, size, foreign_type, rel):
    w, h = size
    return (f"<Shape ID='{sid}' NameU='{name}' Name='{name}' Type='Foreign' LineStyle='0' "
            "FillStyle='0' TextStyle='0'>" + cell("PinX", pin[0]) + cell("PinY", pin[1])
            + cell("Width", w) + cell("Height", h) + cell("LocPinX", w / 2)
            + cell("LocPinY", h / 2) + cell("ImgOffsetX", 0) + cell("ImgOffsetY", 0)
            + cell("ImgWidth", w) + cell("ImgHeight", h)
            + f"<ForeignData ForeignType='{foreign_type}'><Rel r:id='{rel}'/></ForeignData>"
            + "</Shape>")


def metafile_drawings(out):
    # EMF and WMF pictures 4 x 2 in in the middle of the page.
    write_drawing(os.path.join(out, "emf.vsdx"),
                  picture_shape(1, "Emf", (4.25, 5.5), (4, 2), "EnhMetaFile", "rId1"), letter(),
                  media=[("media/image1.emf", emf_two_boxes())],
                  page_rels=[("rId1", IMAGE_REL, "../media/image1.emf")])
    write_drawing(os.path.join(out, "wmf.vsdx"),
                  picture_shape(1, "Wmf", (4.25, 5.5), (4, 2), "MetaFile", "rId1"), letter(),
                  media=[("media/image1.wmf", wmf_two_boxes())],
                  page_rels=[("rId1", IMAGE_REL, "../media/image1.wmf")])
    # An embedded object: its data in an embedding part the renderer does not
    # read, its look in the preview picture its ForeignData points to.
    shape = picture_shape(1, "Object", (4.25, 5.5), (4, 2), "Object", "rId2")
    shape = shape.replace("<ForeignData ForeignType='Object'>",
                          "<ForeignData ForeignType='Object' ObjectType='64' ShowAsIcon='0' "
                          "ObjectWidth='4' ObjectHeight='2'>")
    write_drawing(os.path.join(out, "object.vsdx"), shape, letter(),
                  media=[("media/image2.emf", emf_two_boxes()),
                         ("embeddings/oleObject1.bin", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(504))],
                  page_rels=[("rId1", OLE_REL, "../embeddings/oleObject1.bin"),
                             ("rId2", IMAGE_REL, "../media/image2.emf")])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    scale_drawing(out)
    fonts_drawing(out)
    runs_drawing(out)
    gradient_drawing(out)
    pattern_drawing(out)
    shadow_drawing(out)
    lines_drawing(out)
    metafile_drawings(out)


if __name__ == "__main__":
    main()
