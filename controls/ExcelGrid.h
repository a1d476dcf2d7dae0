#pragma once
// TExcelGrid: the program's own spreadsheet grid for the entry and paste
// screens. It keeps its texts in one line list per column, draws header,
// gutter, body, footer, selection frame and fill handle itself, lets the user
// type over cells, edit them in place, fill them by dragging the fill handle,
// and exchanges ranges with the clipboard as TAB-separated text with CR LF
// line ends, the form spreadsheet programs use (a cell holding a TAB, a line
// break or a leading quote travels quoted, as they quote it).

#include "ExcelGridCalc.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class TExcelGrid;
class TExcelGridSync;
class TColumns;

// Raised by cell access outside the grid ("Cell Index out of bound.").
class EExcelGridError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Colours of the grid's constants are given as Windows colour values
// ($00BBGGRR); this turns one into a QColor.
constexpr QRgb bgrToRgb(quint32 bgr)
{
    return qRgb(
        static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}
inline QColor bgrColor(quint32 bgr)
{
    return QColor::fromRgb(bgrToRgb(bgr));
}

// One column of the grid: its header title, footer, width, font, colour,
// alignment, visibility and the lines of its cells.
class TColumn
{
public:
    explicit TColumn(TColumns* owner);

    [[nodiscard]] TExcelGrid* Grid() const;
    [[nodiscard]] TColumns* Collection() const { return m_owner; }
    [[nodiscard]] int Index() const;
    [[nodiscard]] QString DisplayName() const;

    [[nodiscard]] QString Title() const { return m_title; }
    void setTitle(const QString& v);
    [[nodiscard]] QString Footer() const { return m_footer; }
    void setFooter(const QString& v);
    [[nodiscard]] int Width() const { return m_width; }
    void setWidth(int v);
    [[nodiscard]] QFont Font() const { return m_font; }
    void setFont(const QFont& v);
    [[nodiscard]] QColor FontColor() const { return m_fontColor; }
    void setFontColor(const QColor& v);
    [[nodiscard]] QColor Color() const { return m_color; }
    void setColor(const QColor& v);
    [[nodiscard]] THorzAlign HorzAlign() const { return m_horzAlign; }
    void setHorzAlign(THorzAlign v);
    [[nodiscard]] TVertAlign VertAlign() const { return m_vertAlign; }
    void setVertAlign(TVertAlign v);
    [[nodiscard]] bool Visible() const { return m_visible; }
    void setVisible(bool v);
    [[nodiscard]] int Tag() const { return m_tag; }
    void setTag(int v) { m_tag = v; }
    [[nodiscard]] int Tag2() const { return m_tag2; }
    void setTag2(int v) { m_tag2 = v; }
    [[nodiscard]] QString Hint() const { return m_hint; }
    void setHint(const QString& v) { m_hint = v; }
    [[nodiscard]] bool CanResize() const { return m_canResize; }
    void setCanResize(bool v) { m_canResize = v; }
    [[nodiscard]] bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }
    [[nodiscard]] const TColumnStrings& Strings() const { return m_strings; }
    TColumnStrings& Strings() { return m_strings; }
    void setStrings(const TColumnStrings& v);

    void Assign(const TColumn& source);

private:
    friend class TColumns;
    friend class TExcelGrid;
    void changed(bool whole);

    TColumns* m_owner;
    QString m_title = QStringLiteral("MyTitle");
    QString m_footer;
    int m_width = 80;
    QFont m_font;
    QColor m_fontColor = Qt::black;
    QColor m_color;
    THorzAlign m_horzAlign = haLeft;
    TVertAlign m_vertAlign = vaCenter;
    bool m_visible = true;
    TColumnStrings m_strings;
    int m_tag = 0;
    int m_tag2 = 0;
    bool m_canResize = true;
    QString m_hint;
    bool m_readOnly = false;
};

// The grid's columns, owned by the grid.
class TColumns
{
public:
    explicit TColumns(TExcelGrid* grid);
    TColumns(const TColumns&) = delete;
    TColumns& operator=(const TColumns&) = delete;
    ~TColumns();

    [[nodiscard]] TExcelGrid* Grid() const { return m_grid; }
    [[nodiscard]] int Count() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] TColumn* Items(int i) const { return m_items.at(static_cast<size_t>(i)).get(); }
    TColumn* operator[](int i) const { return Items(i); }

    TColumn* Add();
    // With no item: appends a new column. With a column of another
    // collection: moves it here at index (the last place when index < 0).
    TColumn* AddItem(TColumn* item, int index);
    // Appends a new column; the index is not applied.
    TColumn* Insert(int index);
    void Delete(int index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    // Copies every column of source (titles, widths, fonts, texts…).
    void Assign(const TColumns& source);
    [[nodiscard]] int indexOf(const TColumn* c) const;

private:
    friend class TColumn;
    void itemChanged(TColumn* c, bool whole);
    std::unique_ptr<TColumn> take(TColumn* c);
    TColumn* newColumn();

    TExcelGrid* m_grid;
    std::vector<std::unique_ptr<TColumn>> m_items;
    int m_updateCount = 0;
};

// A block of body cells drawn as one area with a caption over it.
class TMergeCell
{
public:
    QString Caption;
    TGridRect Rc;
    QColor Color;
    QFont Font;
    QColor FontColor = Qt::black;
    THorzAlign HorzAlign = haCenter;
    TVertAlign VertAlign = vaCenter;
};

// The borderless in-place editor opened on the current cell by a click on it.
// Every change of its text is stored in the cell at once; characters pass the
// grid's OnFilterChar first. Input methods (Chinese text) work here.
class TExcelTitle : public QLineEdit
{
    Q_OBJECT
public:
    explicit TExcelTitle(TExcelGrid* grid);
    void ShowEdit(int X, int Y);
    void HideEdit();
    [[nodiscard]] int CellX() const { return m_cellX; }
    [[nodiscard]] int CellY() const { return m_cellY; }
    [[nodiscard]] THorzAlign Alignment() const { return m_alignment; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void onTextChanged(const QString& text);
    bool filterChar(QChar ch);

    TExcelGrid* m_grid;
    THorzAlign m_alignment = haLeft;
    int m_cellX = -1;
    int m_cellY = -1;
    bool m_loading = false;
};

class TExcelGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using TDrawCellEvent
        = std::function<void(TExcelGrid* Sender, QPainter* ACanvas, int X, int Y, const QRect& Rc, bool& Handled)>;
    using TDrawFixedEvent = std::function<void(
        TExcelGrid* Sender, QPainter* ACanvas, const QRect& Rc, const QString& Str, bool& Handled)>;
    using TFilterCharEvent = std::function<void(QObject* Sender, int Col, int Row, QChar Chr, bool& Allowed)>;
    using TFixedClickEvent
        = std::function<void(TExcelGrid* Sender, int Index, Qt::MouseButton Button, Qt::KeyboardModifiers Shift)>;
    using TCellChangingEvent = std::function<void(TExcelGrid* Sender, int Col, int Row, bool& CanChange)>;
    using TCellChangeEvent = std::function<void(TExcelGrid* Sender, int Col, int Row, QString& Str)>;
    using TColRowEvent = std::function<void(TExcelGrid* Sender, int Col, int Row)>;
    using TRowEvent = std::function<void(TExcelGrid* Sender, int ARow)>;
    using TNotifyEvent = std::function<void(TExcelGrid* Sender)>;
    using TKeyPressEvent = std::function<void(TExcelGrid* Sender, QChar& Key)>;
    using TKeyEvent = std::function<void(TExcelGrid* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
    using TMouseEvent
        = std::function<void(TExcelGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TExcelGrid(QWidget* parent = nullptr);
    ~TExcelGrid() override;

    // Cells and rows.
    [[nodiscard]] QString Cells(int ACol, int ARow) const;
    void setCells(int ACol, int ARow, const QString& Value);
    [[nodiscard]] CellObject Objects(int ACol, int ARow) const;
    void setObjects(int ACol, int ARow, CellObject Value);
    [[nodiscard]] int RowCount() const { return m_geo.rowCount; }
    void setRowCount(int n);
    [[nodiscard]] int ColCount() const { return m_columns->Count(); }
    void setColCount(int n);
    void Clear();
    int AddRow();
    void InsertRow(int ARow);
    void DeleteRow(int ARow);
    [[nodiscard]] TColumns& Columns() { return *m_columns; }
    [[nodiscard]] const TColumns& Columns() const { return *m_columns; }
    void setColumns(const TColumns& v) { m_columns->Assign(v); }

    // Current cell and selection.
    [[nodiscard]] int Col() const { return FCol; }
    void setCol(int v);
    [[nodiscard]] int Row() const { return FRow; }
    void setRow(int v);
    [[nodiscard]] int Col2() const { return FCol2; }
    [[nodiscard]] int Row2() const { return FRow2; }
    [[nodiscard]] TGridRect SelectArea() const { return FSelectArea; }
    void SetSelectArea(const TGridRect& Value) { setSelectAreaImpl(Value, false); }

    // Scrolling and geometry.
    [[nodiscard]] int HorzOffset() const { return m_geo.horzOffset; }
    void setHorzOffset(int v);
    [[nodiscard]] int VertOffset() const { return m_geo.vertOffset; }
    void setVertOffset(int v);
    void EnsureVisible(int X, int Y);
    [[nodiscard]] int GetColFromX(int X) const { return m_geo.colFromX(X); }
    [[nodiscard]] int GetRowFromY(int Y) const { return m_geo.rowFromY(Y); }
    [[nodiscard]] TGridHittest GetHitTestInfo(int X, int Y);
    [[nodiscard]] const GridMetrics& Metrics() const { return m_geo; }
    [[nodiscard]] int FixedWidth() const { return m_geo.fixedWidth; }
    [[nodiscard]] int FixedHeight() const { return m_geo.fixedHeight; }
    [[nodiscard]] int BodyWidth() const { return m_geo.bodyWidth; }
    [[nodiscard]] int BodyHeight() const { return m_geo.bodyHeight; }
    [[nodiscard]] int FooterTop() const { return m_geo.footerTop; }
    [[nodiscard]] TGridRect CellBox() const { return m_geo.cellBox; }
    [[nodiscard]] int MaxHScroll() const { return m_geo.maxHScroll; }
    [[nodiscard]] int MaxVScroll() const { return m_geo.maxVScroll; }
    // Cell rectangle in client (viewport) coordinates.
    [[nodiscard]] TGridRect CellClientRect(int ACol, int ARow) const { return m_geo.cellClientRect(ACol, ARow); }
    [[nodiscard]] TGridRect SmallBox() const { return m_smallBox; }
    [[nodiscard]] TGridRect SmallBoxArea() const { return m_smallBoxArea; }
    [[nodiscard]] QString BuffString() const { return m_buffString; }
    [[nodiscard]] bool IsEditing() const { return m_isEditing; }
    [[nodiscard]] bool CaretShown() const { return m_caretShown; }
    [[nodiscard]] TExcelTitle* Editor() const { return m_edit; }
    [[nodiscard]] int SizingCol() const { return m_sizingCol; }

    // Header cells.
    [[nodiscard]] int HeaderCellsCount() const { return static_cast<int>(m_headerInfos.size()); }
    [[nodiscard]] THeaderInfo HeaderCells(int I) const { return m_headerInfos.at(static_cast<size_t>(I)); }

    // Painting suspension.
    void BeginUpdate();
    void EndUpdate();
    [[nodiscard]] bool Updating() const { return m_updating; }

    // Clipboard.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // The text CopyToClipboard puts on the clipboard.
    [[nodiscard]] QString SelectionText() const;

    // Merged body areas.
    TMergeCell* MergeCells(int X1, int Y1, int X2, int Y2, const QString& ACaption);
    void ClearMergeCells();
    [[nodiscard]] const std::vector<std::unique_ptr<TMergeCell>>& Mergeds() const { return m_mergeds; }

    // The grid's own Enabled: the window keeps the focus and scrolls, but
    // keys, typing and presses do nothing and texts are greyed.
    [[nodiscard]] bool Enabled() const { return m_enabled; }
    void setEnabled(bool v);

    // Properties.
    [[nodiscard]] bool AutoAddRow() const { return m_autoAddRow; }
    void setAutoAddRow(bool v) { m_autoAddRow = v; }
    [[nodiscard]] bool AutoFillDown() const { return m_autoFillDown; }
    void setAutoFillDown(bool v) { m_autoFillDown = v; }
    [[nodiscard]] bool AutoFillRight() const { return m_autoFillRight; }
    void setAutoFillRight(bool v) { m_autoFillRight = v; }
    [[nodiscard]] int DefRowHeight() const { return m_geo.defRowHeight; }
    void setDefRowHeight(int v);
    [[nodiscard]] int DefColWidth() const { return m_defColWidth; }
    void setDefColWidth(int v);
    [[nodiscard]] bool Flat() const { return m_flat; }
    void setFlat(bool v);
    [[nodiscard]] QColor Color() const { return m_color; }
    void setColor(const QColor& v);
    [[nodiscard]] QColor AlternateColor() const { return m_alternateColor; }
    void setAlternateColor(const QColor& v);
    [[nodiscard]] QColor GridColor() const { return m_gridColor; }
    void setGridColor(const QColor& v);
    [[nodiscard]] bool ShowGrid() const { return m_showGrid; }
    void setShowGrid(bool v);
    [[nodiscard]] int HeaderLine() const { return m_geo.headerLine; }
    void setHeaderLine(int v);
    [[nodiscard]] QColor HeaderColor() const { return m_headerColor; }
    void setHeaderColor(const QColor& v);
    [[nodiscard]] QColor HeaderLightColor() const { return m_headerLightColor; }
    void setHeaderLightColor(const QColor& v);
    [[nodiscard]] QColor HeaderDarkColor() const { return m_headerDarkColor; }
    void setHeaderDarkColor(const QColor& v);
    [[nodiscard]] QFont HeaderFont() const { return m_headerFont; }
    void setHeaderFont(const QFont& v);
    [[nodiscard]] QFont FooterFont() const { return m_footerFont; }
    void setFooterFont(const QFont& v);
    [[nodiscard]] QFont GutterFont() const { return m_gutterFont; }
    void setGutterFont(const QFont& v);
    [[nodiscard]] QColor SelectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& v);
    [[nodiscard]] bool FitToWidth() const { return m_geo.fitToWidth; }
    void setFitToWidth(bool v);
    [[nodiscard]] bool AutoColWidth() const { return m_autoColWidth; }
    void setAutoColWidth(bool v);
    [[nodiscard]] bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }
    [[nodiscard]] TGutterKind GutterKind() const { return m_geo.gutterKind; }
    void setGutterKind(TGutterKind v);
    [[nodiscard]] int GutterWidth() const { return m_geo.gutterWidth; }
    void setGutterWidth(int v);
    [[nodiscard]] QStringList GutterStrings() const { return m_gutterStrings; }
    void setGutterStrings(const QStringList& v);
    [[nodiscard]] bool ShowFooter() const { return m_geo.showFooter; }
    void setShowFooter(bool v);
    [[nodiscard]] int ForcedColumn() const { return m_geo.forcedColumn; }

    // The companion grid following this one (not owned).
    [[nodiscard]] TExcelGridSync* Sync() const { return m_sync.data(); }

    // Lays the grid out again (sizes, fitting, scroll ranges).
    virtual void UpdateLayout();

    // What an input method asks: whether text is taken and where the current
    // cell lies.
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Events.
    TDrawCellEvent OnDrawCell;
    TDrawFixedEvent OnDrawHeader;
    TDrawFixedEvent OnDrawGutter;
    TDrawFixedEvent OnDrawFooter;
    TFilterCharEvent OnFilterChar;
    TFixedClickEvent OnHeaderClick;
    TFixedClickEvent OnGutterClick;
    TCellChangeEvent OnCellChange;
    TCellChangingEvent OnCellChanging;
    TColRowEvent OnColRowChanged;
    TRowEvent OnInsertRow;
    TRowEvent OnDeleteRow;
    TCellChangeEvent OnCellAssignment;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    // Cursor values of the grid (also the drag mode of a press).
    enum : int {
        crPlus = 101,
        crCross = 102,
        crRight = 103,
        crDown = 104,
        crLeftTop = 105,
        crHSplit = -14,
        crDefault = 0
    };
    [[nodiscard]] int CursorValue() const { return m_cursorValue; }
    // The cursor shown for a cursor value, drawn in code.
    static QCursor cursorFor(int value);

protected:
    enum ScrollMask { smRange = 1, smPos = 2, smBoth = 3 };
    virtual void UpdateScrollInfo(Qt::Orientation bar, int maximum, int mask, int position);
    virtual void ShowScrollBars(bool horizontal, bool vertical);

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

    // Lets the companion grid set the scroll limit its partner hands over.
    void setMaxVScroll(int v) { m_geo.maxVScroll = v; }
    void reportCell();

private:
    friend class TColumn;
    friend class TColumns;
    friend class TExcelTitle;
    friend class TExcelGridSync;
    class BulkUpdate;

    // Core cell write; user edits skip read-only columns and fire the
    // change events. False when OnCellChanging refused a user edit.
    bool SetCellText(int ACol, int ARow, bool AByUser, const QString& Value);
    [[nodiscard]] const QString& cellText(int ACol, int ARow) const;
    void BuildHeaderInfos();
    void columnsChanged(TColumn* c, bool whole);
    void newColumnDefaults(TColumn* c) const;
    void syncGeometryColumns();
    void markMergedCells();
    void clampCurrent();
    void setSelectAreaImpl(const TGridRect& v, bool force);
    void selectCurrent();
    void extendSelection();
    void inRangeStep();
    void HideEditor();
    void showTypingCaret(int ACol, int ARow);
    void moveToRow(int r);
    void moveToCol(int c);
    [[nodiscard]] int prevVisibleCol(int c) const;
    [[nodiscard]] int nextVisibleCol(int c) const;
    [[nodiscard]] int firstVisibleCol() const;
    [[nodiscard]] int lastVisibleCol() const;
    [[nodiscard]] bool oneCellSelected() const;
    [[nodiscard]] QColor cellColor(int ACol, int ARow) const;
    void enterStep();
    void shiftEnterStep();
    void typeChar(QChar ch);
    // Characters committed by an input method, typed as keys are.
    void typeText(const QString& text);
    void fillStep();
    void handleKey(int key, Qt::KeyboardModifiers mods);
    void pressAt(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void dragTo(const QPoint& pos);
    void setCursorValue(int v);
    void applyVertOffset(int v);

    // Painting.
    void paintEmptyArea(QPainter& p);
    void drawCell(QPainter& p, int c, int r, const TGridRect& rc, bool typing);
    void drawCellText(
        QPainter& p, const QString& text, const TGridRect& inner, THorzAlign ha, TVertAlign va, bool typing) const;
    void drawFixedCell(
        QPainter& p, const TGridRect& rc, const QString& text, const TDrawFixedEvent& ev, const QFont& font);
    void drawGutter(QPainter& p);
    void drawHeader(QPainter& p);
    void drawFooter(QPainter& p);
    void drawSelection(QPainter& p);
    void drawMerged(QPainter& p);
    [[nodiscard]] TGridRect selectionClientRect() const;
    [[nodiscard]] QPoint caretPoint(int ACol, int ARow) const;

    // Repaint helpers.
    void invalidate(const TGridRect& r);
    void repaintBody();
    void repaintBelow(int y);
    void repaintRightOf(int x);
    void repaintGutter();
    void repaintHeader();
    void repaintColumnStrip(int i);
    void repaintAll();

    GridMetrics m_geo;
    std::unique_ptr<TColumns> m_columns;
    std::vector<THeaderInfo> m_headerInfos;
    std::vector<std::unique_ptr<TMergeCell>> m_mergeds;
    TExcelTitle* m_edit = nullptr;
    QPointer<TExcelGridSync> m_sync;

    int m_defColWidth = 80;
    bool m_autoAddRow = false;
    bool m_autoFillDown = false;
    bool m_autoFillRight = false;
    bool m_flat = true;
    bool m_updating = false;
    bool m_layoutPending = false;
    bool m_inLayout = false;
    bool m_settingBars = false;
    bool m_enabled = true;
    bool m_showGrid = true;
    bool m_autoColWidth = false;
    bool m_readOnly = false;
    QColor m_color;
    QColor m_alternateColor = bgrColor(0xF0CAA6);
    QColor m_gridColor = bgrColor(0x008000);
    QColor m_headerColor = bgrColor(0xC0DCC0);
    QColor m_headerLightColor;
    QColor m_headerDarkColor = bgrColor(0x808000);
    QColor m_selectionColor = bgrColor(0xCAFFFF);
    QFont m_headerFont;
    QFont m_gutterFont;
    QFont m_footerFont;
    QStringList m_gutterStrings;

    int FCol = 0;
    int FRow = 0;
    int FCol2 = 0;
    int FRow2 = 0;
    TGridRect FSelectArea;
    TGridRect m_smallBox { -1, -1, -1, -1 };
    TGridRect m_smallBoxArea { -1, -1, -1, -1 };
    int m_smallBoxPos = 0;
    QString m_buffString;
    bool m_isEditing = false;
    bool m_caretShown = false;
    QPoint m_caretPos { -1, -1 };
    int m_sizingCol = -1;
    int m_sizingColX = -1;
    int m_lastHover = -1;
    int m_cursorValue = crPlus;
    int m_dragMode = crDefault;
    bool m_pressed = false;
    TGridRect m_dirty; // the part of the client a paint redraws
};

// A second grid that follows a partner grid vertically (same offset, same
// current row) and hands its row insertions and deletions to the partner.
class TExcelGridSync : public TExcelGrid
{
    Q_OBJECT
public:
    explicit TExcelGridSync(QWidget* parent = nullptr);
    [[nodiscard]] TExcelGrid* Grid() const { return m_partner.data(); }
    void setGrid(TExcelGrid* g);

protected:
    void UpdateScrollInfo(Qt::Orientation bar, int maximum, int mask, int position) override;
    void ShowScrollBars(bool horizontal, bool vertical) override;

private:
    QPointer<TExcelGrid> m_partner;
};
