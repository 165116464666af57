#pragma once

// A shape's text read into a piece of the scene: the characters of its
// <Text> element with the character (cp) and paragraph (pp) markers in it,
// the runs and paragraphs those markers format from the Character and
// Paragraph rows, the faces the runs name, the values of its fields (fld
// markers, ShapeFields.h), and the text block the shape's text transform
// places.

#include "host/render/CellResolver.h"
#include "host/render/RenderScene.h"
#include "host/render/ShapeFields.h"

#include <QFont>
#include <QString>
#include <QTransform>

#include <string>
#include <unordered_map>
#include <utility>

namespace render {

class ShapeTextReader {
  public:
    // `documentRoot`: the document, whose face names the Font cells use;
    // `themeFont`: the face of "Themed" (empty when there is no theme);
    // `scale`: the paper length of one drawing unit; `page`: the page the
    // text shows on, for its fields.
    ShapeTextReader(pugi::xml_node documentRoot, QString themeFont, double scale, ShownPage page);

    // The text piece of a shape `w` x `h` (drawing units) placed by
    // `toPage`; a piece without text when the shape shows none.
    RenderItem Read(CellResolver& cells, const Sheet& s, double w, double h,
                    const QTransform& toPage);

  private:
    struct Marks;
    using Face = std::pair<QString, QFont::StyleHint>;
    Face FaceOf(const char* value);
    template <typename ValueOf>
    TextLook LookOf(ValueOf value);
    void Runs(CellResolver& cells, const Sheet& s, const Marks& marks, RenderText& t);
    void Paragraphs(CellResolver& cells, const Sheet& s, const Marks& marks, RenderText& t);
    QRectF Place(CellResolver& cells, const Sheet& s, double w, double h, const QTransform& toPage,
                 RenderText& t) const;

    pugi::xml_node m_doc;
    QString m_themeFont;
    double m_scale;
    std::unordered_map<std::string, Face> m_faces;
    FieldReader m_fields;
};

}  // namespace render
