// MLBox::Layout: the objects of a parsed page flowed into lines inside
// columns, lines standing on a common bottom, aligned; cursor, column, tab
// and record commands carried out; link buttons and widgets placed; the
// command objects dropped and the content size handed to the swipe box.

#include <algorithm>
#include <vector>

#include "engine/graphics/kesp_font.h"
#include "engine/markup/kesp_mlbox.h"

namespace {

// Markers bound the backward searches for the start of a line. An end marker is flagged as placed
// from the start, so the break case leaves its size alone, while an unflagged one coming from the
// page gets zero width and the current line height.
MLObject* NewMarker(bool end) {
    MLObject* marker = new MLObject();
    marker->kind = kMLBreak;
    if (end) marker->flags = kMLPlaced;
    return marker;
}

}  // namespace

// Works in two passes because an object's position is final only once its line is closed: closing
// changes y, while alignment and tabs change x. The first pass walks input, places each object at
// the cursor and appends it to out. The second reads the settled positions to make link areas,
// place widgets and rebuild the objects list. Both passes test dying before each object, and on an
// early stop the remaining objects are still handed back to the list.
void MLBox::Layout() {
    // The laid-out list is built as the page is walked: inserting a line
    // break marker before the current object appends it, so long pages cost
    // no shifting.
    std::vector<SmartPointer<MLObject>> out;
    out.reserve(static_cast<size_t>(objects.mCount) * 2 + 2);
    std::vector<SmartPointer<MLObject>> input;
    input.reserve(static_cast<size_t>(objects.mCount) + 1);
    for (int k = 0; k < objects.mCount; ++k) input.push_back(objects.mItems[k]);
    // Only x and w of the column limit the flow; the huge height just means there is no lower
    // bound.
    KespRect column(setup.padLeft, setup.padTop, w - setup.padLeft - setup.padRight, 999999.0f);
    KespPoint cursor(column.x, column.y);
    Stack<KespRect> columnStack;
    Stack<KespPoint> cursorStack;
    int16_t alignment = -1;
    MLObject start;
    // The dummy start object lets the cases below read previous, and a leading space widen it,
    // without a null test.
    MLObject* previous = &start;
    float lowest = 0.0f;
    KespRect content(0.0f, 0.0f, w, 0.0f);
    recordStack = Stack<SmartPointer<RecordStruct>>();

    // A marker at index 0 guarantees that out[i - 1] exists and that the searches for a line start
    // end there. The one added to input closes the last line, which would otherwise never be
    // brought to a common bottom or aligned.
    out.push_back(SmartPointer<MLObject>(NewMarker(true)));
    input.push_back(SmartPointer<MLObject>(NewMarker(true)));

    auto lineHeight = [&]() { return currentFont ? currentFont->mLineHeight : 0.0f; };
    // Keeps i equal to out.size(), the index the current object will get. The marker only starts a
    // new search range: it does not run the closing step, so the objects before it keep their
    // positions.
    auto insertMarker = [&](int& i) {
        out.push_back(SmartPointer<MLObject>(NewMarker(false)));
        ++i;
    };

    size_t next = 0;
    for (; next < input.size() && !dying; ++next) {
        SmartPointer<MLObject> current = input[next];
        MLObject* o = current.Get();
        int i = static_cast<int>(out.size());
        switch (o->kind) {
            case kMLText: {
                MLText* t = static_cast<MLText*>(o);
                currentFont = t->font ? t->font : defaultFont;
                // Two texts in direct succession at the same height get a space between them, in
                // the earlier text's font. Commands count as previous too, so one standing between
                // the texts suppresses it. The space is added before the fit test, and a wrap
                // resets cursor.x, so no line starts with it.
                if (previous->kind == kMLText && previous->y == cursor.y) {
                    Font* f = static_cast<MLText*>(previous)->font;
                    if (f) {
                        SmartPointer<Font::Character> space = f->GetCharacter(' ');
                        if (space) cursor.x += space->mAdvance;
                    }
                }
                break;
            }
            case kMLBreak:
                if (!(o->flags & kMLPlaced)) {
                    o->w = 0.0f;
                    o->h = lineHeight();
                }
                break;
            case kMLAlign:
                alignment = static_cast<MLAlign*>(o)->align;
                break;
            case kMLCR:
                cursor.x = column.x;
                break;
            // Moves down only; returning to the left edge is the separate job of kMLCR.
            case kMLLF:
                cursor.y += lineHeight();
                insertMarker(i);
                break;
            case kMLMoveCursor: {
                MLMoveCursor* m = static_cast<MLMoveCursor*>(o);
                float amountX = m->point.x;
                if (m->flags & kMLToEnd) {
                    float x0 = 0.0f, y0 = 0.0f;
                    // Scans the objects laid out so far and then those of input from the current
                    // one on, as if they were one list.
                    for (size_t k = 0; k < out.size() + input.size() - next; ++k) {
                        MLObject* other = k < out.size() ? out[k].Get() : input[next + k - out.size()].Get();
                        if (other->y >= y0) {
                            x0 = std::max(x0, other->x + other->w);
                            y0 = other->y;
                        }
                    }
                    cursor = KespPoint(x0, y0);
                } else {
                    if (m->flags & kMLPercentX) amountX = m->point.x / 100.0f * column.w;
                    float amountY = m->point.y;
                    // A vertical percentage refers to the lowest bottom reached so far, not to the
                    // height of the box: with lowest at 400, 50 percent gives 200.
                    if (m->flags & kMLPercentY) amountY = m->point.y / 100.0f * lowest;
                    cursor.x = (m->flags & kMLRelativeX) ? cursor.x + amountX : column.x + amountX;
                    cursor.y = (m->flags & kMLRelativeY) ? cursor.y + amountY : column.y + amountY;
                }
                // A horizontal move starts a new range, so a later close or alignment leaves the
                // earlier objects alone. After a purely vertical move the line stays open, and
                // objects on both sides of it can still be brought to one bottom.
                if (amountX != 0.0f) insertMarker(i);
                break;
            }
            case kMLPushCursor:
                cursorStack.Push(cursor);
                break;
            case kMLPopCursor:
                if (cursorStack.mTop > 0) cursor = cursorStack.Pop();
                insertMarker(i);
                break;
            case kMLConfine: {
                MLMoveCursor* m = static_cast<MLMoveCursor*>(o);
                columnStack.Push(column);
                // Here the point holds the left and right edges of the new column, both measured
                // from the left of the enclosing one. With column.x = 10 and column.w = 200, edges
                // of 25 and 75 percent become 50 and 150, giving x = 60 and w = 100.
                float left = m->point.x, right = m->point.y;
                if (m->flags & kMLPercentX) left = left / 100.0f * column.w;
                if (m->flags & kMLPercentY) right = right / 100.0f * column.w;
                insertMarker(i);
                column = KespRect(column.x + left, 0.0f, right - left, 999999.0f);
                cursor.x = column.x;
                break;
            }
            case kMLEndConfine:
                column = columnStack.Pop();
                insertMarker(i);
                cursor.x = column.x;
                // Continues below everything placed so far, so that the text after a column cannot
                // run beside a taller neighbour.
                cursor.y = lowest;
                break;
            case kMLFillLine:
                insertMarker(i);
                break;
            case kMLSpace: {
                const float size = static_cast<MLSpace*>(o)->size;
                // An object without width (a record mark, w = -1) gets none
                // from a space.
                if (previous->kind != kMLTextBox && previous->w >= 0.0f) previous->w += size;
                cursor.x += size;
                break;
            }
            case kMLRecord: {
                MLRecord* r = static_cast<MLRecord*>(o);
                if (!r->isEnd) {
                    // The area stays unset until the end of Layout, since the positions of the
                    // record's objects may still shift. The handle goes both to records, which
                    // keeps it, and to the stack of records now open.
                    RecordStruct* record = new RecordStruct();
                    record->name = r->name;
                    record->hash = r->name.GetHash();
                    record->area = KespRect(0.0f, 0.0f, -1.0f, -1.0f);
                    SmartPointer<RecordStruct> handle(record);
                    records.Add(handle);
                    recordStack.Push(handle);
                } else if (recordStack.mTop > 0) {
                    recordStack.Pop();
                    // After the pop, mTop is the index of the vacated slot; releasing it drops the
                    // reference the stack would still hold there.
                    recordStack[recordStack.mTop].Release();
                }
                break;
            }
            case kMLTextBox: {
                MLTextBox* t = static_cast<MLTextBox*>(o);
                currentFont = t->font ? t->font : defaultFont;
                // A width of -1 asks for the rest of the column: with column.x = 10, column.w =
                // 300 and the cursor at 110, the box gets 200.
                if (t->w == -1.0f) t->w = column.x + column.w - cursor.x;
                TextBox& box = t->textBox;
                box.Resize(0.0f, 0.0f, t->w, t->h + 10.0f);
                box.mBackColor = Color(1.0f, 1.0f, 1.0f, 0.0f);
                box.mFont = currentFont;
                box.mBackMargin = KespPoint(5.0f, 5.0f);
                box.mTextOffset = KespPoint(0.0f, -5.0f);
                box.mCursorOffset = KespPoint(0.0f, 5.0f);
                box.mCursorWidth = 5.0f;
                if (t->allow.TerminatedLength() > 0) {
                    box.mFilter = TextBox::kFilterAccept;
                    box.mAcceptChars = t->allow;
                    t->allow = String();
                }
                // The list gets a plain pointer into the layout object, so that object must stay
                // alive as long as the widget is used; the finishing pass keeps text boxes and
                // check boxes in objects.
                widgets.Add(&box);
                break;
            }
            case kMLCheckBox:
                widgets.Add(&static_cast<MLCheckBox*>(o)->checkBox);
                break;
            case kMLTab: {
                MLMoveCursor* m = static_cast<MLMoveCursor*>(o);
                float stop = column.x + m->point.x;
                if (m->flags & kMLPercentX) stop = column.x + m->point.x / 100.0f * column.w;
                // Text before a tab ends at the stop instead of starting there: with the stop at
                // 110 and the cursor at 60, everything since the last marker moves right by 50. If
                // the cursor is already past the stop, the shift is negative and moves it left.
                const float shift = stop - cursor.x;
                for (int k = i - 1; k >= 0 && out[k]->kind != kMLBreak; --k) out[k]->x += shift;
                cursor.x = stop;
                break;
            }
            default:
                break;
        }

        // The fit test; a line is closed before an object that does not fit
        // (unless the line holds nothing yet) and at every line break marker.
        const bool fits = !(o->w + cursor.x > column.x + column.w);
        const bool marker = o->kind == kMLBreak;
        // Without this exception an object wider than the column would wrap at the start of a line
        // and leave an empty line above it.
        const bool emptyLine = out[i - 1]->kind == kMLBreak && cursor.x <= column.x;
        if (!(fits || (!marker && emptyLine)) || marker) {
            // The cursor drops to the bottom of the line: at least one line height, or further if
            // an object reaches lower. From y = 10 with line height 20 and an image 50 high it
            // goes to 30, then 60; text 20 high then stands at 40 and the image at 10.
            cursor.y += lineHeight();
            const int last = i - 1;
            int m = last;
            while (m > 0 && out[m]->kind != kMLBreak) --m;
            for (int k = last; k > m; --k) {
                MLObject* other = out[k].Get();
                if (other->y + other->h > cursor.y) cursor.y = other->y + other->h;
            }
            for (int k = m; k <= last; ++k) {
                MLObject* other = out[k].Get();
                // A fill line keeps the y it was placed at.
                if (other->kind != kMLFillLine) other->y = cursor.y - other->h;
            }
            // The setting holds for all later lines until another align command: -1 leaves lines
            // as placed, 0 centres, and other values align right. For column.x = 10, column.w =
            // 300 and a line from 10 to 110, the shift is 100 when centred and 200 at the right.
            if (alignment != -1 && last >= m) {
                float least = 99999.0f, greatest = -99999.0f;
                for (int k = m; k <= last; ++k) {
                    MLObject* other = out[k].Get();
                    if ((other->flags & kMLPlaced) && other->w >= 0.0f && !(other->flags & kMLAlwaysDrawn)) {
                        least = std::min(least, other->x);
                        greatest = std::max(greatest, other->x + other->w);
                    }
                }
                float width = greatest - least;
                if (width < 0.0f) width = 0.0f;
                float shift = 0.0f;
                if (alignment == 0)
                    shift = column.x + column.w * 0.5f - width * 0.5f - least;
                else
                    shift = column.x + column.w - width - least;
                // With no visible object in the line, least stays above greatest and nothing
                // moves.
                if (greatest >= least)
                    for (int k = m; k <= last; ++k) out[k]->x += shift;
            }
            cursor.x = column.x;
            if (!marker) insertMarker(i);
        }
        // Placing.
        o->x = cursor.x;
        o->y = cursor.y;
        // Records can nest, so the object joins each one that is open. A start mark is already on
        // the stack here and joins its own record; an end mark has just closed its own and does
        // not.
        for (int k = 0; k < recordStack.mTop; ++k)
            if (recordStack[k]) recordStack[k]->objects.Add(current);
        o->flags |= kMLPlaced;
        if (!(o->flags & kMLAlwaysDrawn)) previous = o;
        lowest = std::max(lowest, o->y + o->h);
        // Marks with a negative width must not pull the cursor back.
        cursor.x += std::max(0.0f, o->w);
        out.push_back(current);
    }
    // Stopped early: the rest stays unplaced.
    for (; next < input.size(); ++next) out.push_back(input[next]);
    input.clear();
    // The handles in out keep the objects alive while the list is emptied and refilled.
    objects.Clear();

    // Finishing pass.
    size_t done = 0;
    for (; done < out.size() && !dying; ++done) {
        SmartPointer<MLObject> handle = out[done];
        MLObject* o = handle.Get();
        // Comes before the switch, so a command object carrying a link gets a button too. The area
        // reaches 3 units beyond the object on each side: x = 100 and w = 40 give 97 to 143.
        if (o->link) {
            PendingButton* pending = new PendingButton();
            pending->link = o->link;
            pending->area = KespRect(o->x - 3.0f, o->y - 3.0f, o->w + 6.0f, o->h + 6.0f);
            pendingButtons.Add(SmartPointer<PendingButton>(pending));
        }
        if (!(o->flags & kMLAlwaysDrawn) && o->w >= 0.0f) content = content.Union(*o);
        switch (o->kind) {
            case kMLBreak:
            case kMLAlign:
            case kMLCR:
            case kMLLF:
            case kMLMoveCursor:
            case kMLPushCursor:
            case kMLPopCursor:
            case kMLConfine:
            case kMLEndConfine:
            case kMLRecord:
            case kMLTab:
                continue;
            default:
                break;
        }
        if (o->kind == kMLTextBox || o->kind == kMLCheckBox) {
            CPU* widget = o->kind == kMLTextBox ? static_cast<CPU*>(&static_cast<MLTextBox*>(o)->textBox)
                                                : static_cast<CPU*>(&static_cast<MLCheckBox*>(o)->checkBox);
            // Object positions are in page coordinates, so the scroll is subtracted to get the
            // place within the box. Adding to x and y preserves any offset the widget already had.
            widget->x += o->x - mScroll.x;
            widget->y += o->y - mScroll.y;
            if (o->kind == kMLCheckBox) {
                widget->x += static_cast<MLCheckBox*>(o)->offset.x;
                widget->y += static_cast<MLCheckBox*>(o)->offset.y;
            }
            AddCPU(widget);
            childWidgets.Add(widget);
        }
        objects.Add(handle);
    }
    // After an early stop the rest goes back unfiltered, commands included.
    for (; done < out.size(); ++done) objects.Add(out[done]);
    out.clear();

    for (int r = 0; r < records.mCount; ++r) {
        RecordStruct* record = records.mItems[r].Get();
        record->area = KespRect(-1.0f, -1.0f, -1.0f, -1.0f);
        for (int k = 0; k < record->objects.mCount; ++k) {
            MLObject* o = record->objects.mItems[k].Get();
            if (o->w < 0.0f || o->kind == kMLSpace) continue;
            // The first object with a width seeds the area at its own corner; starting from the
            // unset rectangle would pull in the point (-1, -1). A record without such an object
            // keeps w = -1.
            if (record->area.w < 0.0f) record->area = KespRect(o->x, o->y, 1.0f, 1.0f);
            record->area = record->area.Union(*o);
        }
        // Lets go of the command objects that the finishing pass left out of the list but the
        // record still held.
        record->objects.Clear();
    }
    recordStack = Stack<SmartPointer<RecordStruct>>();

    float contentH = content.h;
    // The bottom padding counts only when the page is higher than the box, so a page that fits
    // does not become scrollable through padding alone: with h = 300 and padding 20, 280 stays 280
    // but 320 becomes 340.
    if (contentH > h) contentH += setup.padBottom;
    const float sizeW = std::max(0.0f, MLSane(content.w)), sizeH = std::max(0.0f, MLSane(contentH));
    // SwipeAreaResized is called only for a real change of size.
    if (sizeW != mSwipeAreaSize[0] || sizeH != mSwipeAreaSize[1]) {
        mSwipeAreaSize[0] = sizeW;
        mSwipeAreaSize[1] = sizeH;
        SwipeAreaResized();
    }
}
