/*
 * Checks, on X11 only, whether the program that owns the CLIPBOARD selection still answers, before
 * Qt is allowed to read from it. It opens a private connection to the X server and asks the owner
 * to convert the selection to TARGETS onto a property of an input-only window. It then waits for
 * the SelectionNotify sent to that window, polling the connection's socket until a deadline. Each
 * case where the question cannot be asked, where nobody owns the selection or where this program
 * owns it counts as answered, which leaves the outcome to Qt.
 */
#include "platform/graphics/clipboard_owner.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace plat {

namespace {

// These deleters let unique_ptr close the connection and free replies on every return path.
struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// xcb returns replies and events in memory that the caller releases with free(), which these
// pointers do.
struct MallocFree {
  void operator()(void* block) const { std::free(block); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, MallocFree>;

xcb_atom_t InternAtom(xcb_connection_t* connection, std::string_view name) {
  // With only_if_exists set to 0 the server creates a missing atom; a failed request gives a null
  // reply and therefore XCB_ATOM_NONE.
  const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
  const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr));
  return reply ? reply->owner : XCB_NONE;
}

// An unmapped window that only receives the owner's answer.
xcb_window_t RequestorWindow(xcb_connection_t* connection) {
  // The first screen's root becomes the parent; a setup without screens yields no window, and the
  // caller then skips the probe.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return XCB_NONE;
  const xcb_window_t window = xcb_generate_id(connection);
  // Input-only and never mapped, so it is invisible; it serves only as the requestor that the
  // owner's answer is addressed to.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  return window;
}

// Waits until the answer to a selection request reaches window, or until the deadline.
bool SelectionAnswered(xcb_connection_t* connection, xcb_window_t window,
                       std::chrono::steady_clock::time_point deadline) {
  pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
  while (!xcb_connection_has_error(connection)) {
    // Every queued event is drained, and only a SelectionNotify addressed to the probe window
    // counts. The top bit of response_type marks events delivered through SendEvent, which is how
    // selection owners send this one, so the mask clears it before comparing.
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
      if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
          reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->requestor == window)
        return true;
    }
    // The cast truncates to whole milliseconds, so with less than one millisecond left the wait
    // ends with false.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ::poll(&readable, 1, static_cast<int>(left.count()));
  }
  // A broken connection ends the loop and reports no answer.
  return false;
}

// Whether window was made on Qt's connection to the X server, that is by this program, which
// answers for it on its event loop, the loop that waits here.
bool MadeByThisProgram(xcb_window_t window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  const xcb_setup_t* setup = xcb_get_setup(x11->connection());
  // X gives all of one client's resource ids the same base, differing only in the bits of
  // resource_id_mask, so clearing those bits leaves the base only for ids Qt's connection
  // allocated. If this program owned the selection, waiting here would block the loop that has to
  // answer, and the probe would always time out.
  return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool XcbClipboardOwnerAnswers(std::chrono::milliseconds bound) {
  // The deadline is fixed before connecting, so connecting and interning atoms count against the
  // bound.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  const XcbConnection connection(xcb_connect(nullptr, nullptr));
  // Without a connection of its own nothing can be asked; Qt's own reading decides then.
  if (xcb_connection_has_error(connection.get())) return true;
  xcb_connection_t* c = connection.get();
  const xcb_atom_t clipboard = InternAtom(c, "CLIPBOARD");
  const xcb_atom_t targets = InternAtom(c, "TARGETS");
  const xcb_atom_t property = InternAtom(c, "VELMORA_CLIPBOARD_PROBE");
  // If any atom could not be interned there is no way to ask, so the owner is treated as
  // answering.
  if (clipboard == XCB_ATOM_NONE || targets == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
    return true;
  const xcb_window_t owner = SelectionOwner(c, clipboard);
  if (owner == XCB_NONE || MadeByThisProgram(owner)) return true;
  const xcb_window_t window = RequestorWindow(c);
  if (window == XCB_NONE) return true;
  // The flush sends the request now; before it the request may sit in the client's buffer and the
  // owner would not see it during the wait.
  xcb_convert_selection(c, window, clipboard, targets, property, XCB_CURRENT_TIME);
  xcb_flush(c);
  return SelectionAnswered(c, window, deadline);
}

}  // namespace

bool ClipboardOwnerAnswers(std::chrono::milliseconds bound) {
  // Every other platform name counts as answering without any probe.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  return XcbClipboardOwnerAnswers(bound);
}

}  // namespace plat
