// Messages: sending (direct on the owning thread, blocking across threads), posting, the queue
// order of retrieval (sent, posted and input, quit, paint, timers), timers and the modal loop.
#include <algorithm>
#include <chrono>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/WindowState.h"

namespace platform::user {

using namespace detail;

namespace detail {

std::uint64_t now() { return display::GetBackend().nowMs(); }

void postLocked(const Lock& lock, ThreadQueue& q, const MSG& msg) {
  QueueEntry entry;
  entry.msg = msg;
  q.posted.push_back(entry);
  q.notify(lock);
}

void pumpBackend(const Lock& lock) {
  const State& s = lockedState(lock);
  display::Backend& backend = display::GetBackend();
  display::Event event;
  while (backend.nextEvent(event)) {
    WindowPtr top;
    for (HWND h : s.topLevels) {
      WindowPtr w = s.lookup(h);
      if (w && w->surface == event.surface) {
        top = w;
        break;
      }
    }
    if (!top || top->queue->dead) continue;
    QueueEntry entry;
    entry.raw = true;
    entry.event = event;
    top->queue->posted.push_back(entry);
    top->queue->notify(lock);
  }
}

}  // namespace detail

namespace {

constexpr UINT kMinimumTimerMs = 10;  // USER_TIMER_MINIMUM

void completeSent(const Lock& lock, SentMessage& sent, LRESULT result) {
  sent.result = result;
  sent.done = true;
  if (sent.sender) sent.sender->notify(lock);
}

// Runs the oldest message that another thread sent to this one. Lock held on entry and exit.
void deliverSent(Lock& lock, ThreadQueue& q) {
  const State& s = lockedState(lock);
  auto sent = q.inbox.front();
  q.inbox.pop_front();
  WindowPtr w = s.lookup(sent->hwnd);
  if (!w || w->queue.get() != &q) {
    completeSent(lock, *sent, 0);
    return;
  }
  ++q.sendDepth;
  lock.unlock();
  const LRESULT result = callProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
  lock.lock();
  --q.sendDepth;
  completeSent(lock, *sent, result);
}

// Blocks until something may have arrived for `q`. Whoever waits for messages (not for a reply)
// may wait inside the display backend, so that input wakes it; one thread at a time does, and it
// hands the display's events to their owners. The others wait on their own condition variable.
void waitLocked(Lock& lock, ThreadQueue& q, int timeoutMs, bool mayWaitInBackend) {
  State& s = lockedState(lock);
  if (mayWaitInBackend && s.backendWaiter == nullptr) {
    s.backendWaiter = &q;
    q.waitingInBackend = true;
    lock.unlock();
    display::GetBackend().waitForEvents(timeoutMs);
    lock.lock();
    q.waitingInBackend = false;
    s.backendWaiter = nullptr;
    pumpBackend(lock);
    // Another thread waiting for messages may now take over the display wait.
    for (const auto& other : s.queues) {
      if (other.get() != &q && other->waiting) other->wakeUp.notify_all();
    }
    return;
  }
  q.waiting = true;
  if (timeoutMs < 0) {
    q.wakeUp.wait(lock);
  } else {
    q.wakeUp.wait_for(lock, std::chrono::milliseconds(timeoutMs));
  }
  q.waiting = false;
}

bool inRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

bool matches(const Lock& lock, const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) {
  if (!inRange(msg.message, filterMin, filterMax)) return false;
  return !filter || msg.hwnd == filter || isDescendant(lock, filter, msg.hwnd);
}

// Converts the raw input entry at `index` into its messages, in place. Lock held on entry and exit.
void convertRawEntry(Lock& lock, ThreadQueue& q, std::size_t index) {
  assertHeld(lock);
  const display::Event event = q.posted[index].event;
  q.posted.erase(q.posted.begin() + static_cast<std::ptrdiff_t>(index));
  lock.unlock();
  const std::vector<MSG> messages = translateEvent(event);
  lock.lock();
  // Only this thread removes entries, so everything before `index` is still there.
  index = std::min(index, q.posted.size());
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    QueueEntry entry;
    entry.msg = *it;
    q.posted.insert(q.posted.begin() + static_cast<std::ptrdiff_t>(index), entry);
  }
}

// Sends WM_NCPAINT to the first of this thread's windows whose frame needs painting.
bool sendPendingNcPaint(Lock& lock, ThreadQueue& q) {
  const State& s = lockedState(lock);
  HWND target = nullptr;
  s.forEachWindow([&](const WindowPtr& w) {
    if (!target && w->queue.get() == &q && w->frameDirty && w->life == Life::Alive &&
        isShowing(lock, *w)) {
      target = w->handle;
    }
  });
  if (!target) return false;
  if (WindowPtr w = s.lookup(target)) w->frameDirty = false;
  lock.unlock();
  send(target, WM_NCPAINT, 1, 0);
  lock.lock();
  return true;
}

Timer* dueTimer(const Lock& lock, ThreadQueue& q, HWND filter, std::uint64_t nowMs) {
  Timer* best = nullptr;
  for (auto& t : q.timers) {
    if (t.due > nowMs) continue;
    if (filter && t.hwnd != filter && !isDescendant(lock, filter, t.hwnd)) continue;
    if (!best || t.due < best->due) best = &t;
  }
  return best;
}

int msUntilNextTimer(const Lock& lock, const ThreadQueue& q, std::uint64_t nowMs) {
  assertHeld(lock);
  if (q.timers.empty()) return -1;
  std::uint64_t next = q.timers.front().due;
  for (const auto& t : q.timers) next = std::min(next, t.due);
  return next <= nowMs ? 0 : static_cast<int>(std::min<std::uint64_t>(next - nowMs, 0x7FFFFFFF));
}

}  // namespace

namespace detail {

int retrieve(MSG* out, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags, bool wait,
             bool stopAfterSent) {
  QueuePtr q = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  if (filter && !lookupOrFail(lock, filter)) return -1;
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  for (;;) {
    pumpBackend(lock);
    if (!q->inbox.empty()) {
      while (!q->inbox.empty()) deliverSent(lock, *q);
      if (stopAfterSent) return 0;
      continue;
    }

    bool converted = false;
    for (std::size_t i = 0; i < q->posted.size(); ++i) {
      if (q->posted[i].raw) {
        convertRawEntry(lock, *q, i);
        converted = true;
        break;
      }
      const MSG msg = q->posted[i].msg;
      if (!matches(lock, msg, filter, filterMin, filterMax)) continue;
      if (remove) q->posted.erase(q->posted.begin() + static_cast<std::ptrdiff_t>(i));
      *out = msg;
      q->lastMessage = msg;
      return 1;
    }
    if (converted) continue;

    if (q->quitPosted) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, static_cast<DWORD>(now()),
                 s.cursorPos};
      if (remove) q->quitPosted = false;
      return 1;
    }

    if (inRange(WM_PAINT, filterMin, filterMax)) {
      if (sendPendingNcPaint(lock, *q)) continue;
      HWND paint = nullptr;
      if (findPaintWindow(lock, *q, filter, paint)) {
        *out = MSG{paint, WM_PAINT, 0, 0, static_cast<DWORD>(now()), s.cursorPos};
        q->lastMessage = *out;
        return 1;
      }
    }

    const std::uint64_t nowMs = now();
    if (inRange(WM_TIMER, filterMin, filterMax)) {
      if (Timer* t = dueTimer(lock, *q, filter, nowMs)) {
        // A loop slower than one of its timers finds it due every time and never runs dry: what
        // was painted is shown first, or the screen would stay as it was (Windows shows drawing
        // at once).
        if (presentPending(lock, *q)) continue;
        *out = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc),
                   static_cast<DWORD>(nowMs), s.cursorPos};
        if (remove) t->due = nowMs + t->elapse;
        q->lastMessage = *out;
        return 1;
      }
    }

    // The queue is dry: show what was painted, then wait for more.
    if (presentPending(lock, *q)) continue;
    if (!wait) return 0;
    waitLocked(lock, *q, msUntilNextTimer(lock, *q, nowMs), true);
  }
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  QueuePtr me = currentQueue();
  LockedWindow w(hwnd);
  if (!w) return 0;
  if (w->queue == me) {
    w.lock().unlock();
    return callProc(hwnd, msg, wParam, lParam);
  }
  if (w->queue->dead) return 0;
  // Another thread's window: the message waits in that thread's inbox until it retrieves messages;
  // meanwhile this thread still answers what others send to it.
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = me;
  w->queue->inbox.push_back(sent);
  w->queue->notify(w.lock());
  while (!sent->done) {
    if (!me->inbox.empty()) {
      deliverSent(w.lock(), *me);
      continue;
    }
    waitLocked(w.lock(), *me, -1, false);
  }
  return sent->result;
}

}  // namespace detail

}  // namespace platform::user

using namespace platform::user::detail;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return send(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  QueuePtr me = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  QueuePtr target = me;
  if (hwnd) {
    WindowPtr w = lookupOrFail(lock, hwnd);
    if (!w) return FALSE;
    target = w->queue;
  }
  if (target->dead) return FALSE;
  postLocked(lock, *target, MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(now()), s.cursorPos});
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = state();
  Lock lock(s.mutex);
  for (const auto& q : s.queues) {
    if (q->threadId() == threadId && !q->dead) {
      postLocked(lock, *q, MSG{nullptr, msg, wParam, lParam, static_cast<DWORD>(now()), s.cursorPos});
      return TRUE;
    }
  }
  lock.unlock();
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void PostQuitMessage(int exitCode) {
  QueuePtr me = currentQueue();
  Lock lock(state().mutex);
  me->quitPosted = true;
  me->quitCode = exitCode;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  const int result = retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true, false);
  if (result < 0) return -1;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) return FALSE;
  return retrieve(msg, hwnd, filterMin, filterMax, removeMsg, false, false) > 0 ? TRUE : FALSE;
}

BOOL WaitMessage() {
  MSG msg;
  return retrieve(&msg, nullptr, 0, 0, PM_NOREMOVE, true, true) >= 0 ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // The layer carries the character a key typed in the scan-code byte of lParam; keys that type
  // nothing there (Enter, Escape, Backspace, Tab) make their control characters, as on Windows.
  char ch = static_cast<char>((msg->lParam >> 16) & 0xFF);
  if (ch == 0) {
    switch (msg->wParam) {
      case VK_RETURN: ch = '\r'; break;
      case VK_ESCAPE: ch = 0x1B; break;
      case VK_BACK: ch = 0x08; break;
      case VK_TAB: ch = '\t'; break;
      case VK_SPACE: ch = ' '; break;
      default: return FALSE;
    }
  }
  QueuePtr me = currentQueue();
  Lock lock(state().mutex);
  QueueEntry entry;
  entry.msg = *msg;
  entry.msg.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  entry.msg.wParam = static_cast<unsigned char>(ch);
  // Posted ahead of the input that follows, so the character comes before the key's release.
  me->posted.push_front(entry);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(now()));
    return 0;
  }
  if (!msg->hwnd) return 0;
  QueuePtr me = currentQueue();
  {
    LockedWindow w(msg->hwnd);
    if (!w) return 0;
    if (w->queue != me) return 0;
  }
  return callProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL InSendMessage() {
  QueuePtr me = currentQueue();
  Lock lock(state().mutex);
  return me->sendDepth > 0 ? TRUE : FALSE;
}

DWORD GetQueueStatus(UINT flags) {
  QueuePtr me = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  pumpBackend(lock);
  UINT status = 0;
  if (!me->inbox.empty()) status |= QS_SENDMESSAGE;
  for (const auto& e : me->posted) {
    if (!e.raw) {
      status |= QS_POSTMESSAGE;
    } else if (e.event.kind == platform::display::EventKind::KeyDown ||
               e.event.kind == platform::display::EventKind::KeyUp) {
      status |= QS_KEY;
    } else if (e.event.kind == platform::display::EventKind::MouseMove) {
      status |= QS_MOUSEMOVE;
    } else {
      status |= QS_MOUSEBUTTON;
    }
  }
  HWND paint = nullptr;
  if (findPaintWindow(lock, *me, nullptr, paint)) status |= QS_PAINT;
  const std::uint64_t nowMs = now();
  for (const auto& t : me->timers) {
    if (t.due <= nowMs) status |= QS_TIMER;
  }
  status &= flags;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status)));
}

LONG GetMessageTime() {
  QueuePtr me = currentQueue();
  Lock lock(state().mutex);
  return static_cast<LONG>(me->lastMessage.time);
}

DWORD GetMessagePos() {
  QueuePtr me = currentQueue();
  Lock lock(state().mutex);
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(me->lastMessage.pt.x),
                                     static_cast<WORD>(me->lastMessage.pt.y)));
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  QueuePtr me = currentQueue();
  State& s = state();
  Lock lock(s.mutex);
  if (hwnd) {
    WindowPtr w = lookupOrFail(lock, hwnd);
    if (!w) return 0;
    if (w->queue != me) return 0;
  }
  const UINT elapse = std::max(elapseMs, platform::user::kMinimumTimerMs);
  // A thread timer without a known id gets a fresh one; the same window and id replace the old.
  if (!hwnd) {
    const bool known = std::any_of(me->timers.begin(), me->timers.end(), [&](const Timer& t) {
      return !t.hwnd && t.id == id && id != 0;
    });
    if (!known) {
      UINT_PTR fresh = 0x7FFF0000;
      for (const auto& t : me->timers) fresh = std::max(fresh, t.id + 1);
      id = fresh;
    }
  }
  std::erase_if(me->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  me->timers.push_back(Timer{hwnd, id, elapse, proc, now() + elapse});
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  QueuePtr me = currentQueue();
  Lock lock(state().mutex);
  const auto removed =
      std::erase_if(me->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return removed ? TRUE : FALSE;
}

namespace platform::user {

bool RunModalLoop(const std::function<bool()>& done, const ModalLoopHooks& hooks) {
  QueuePtr me = currentQueue();
  {
    Lock lock(state().mutex);
    ++me->modalDepth;
  }
  bool quit = false;
  int quitCode = 0;
  MSG msg{};
  while (!done()) {
    int got = retrieve(&msg, nullptr, 0, 0, PM_REMOVE, false, false);
    if (got == 0) {
      if (hooks.onIdle) hooks.onIdle();
      if (done()) break;
      // Wakes for posted messages and input, and also after sent messages ran, since one of them
      // may have ended the loop.
      got = retrieve(&msg, nullptr, 0, 0, PM_REMOVE, true, true);
      if (got <= 0) continue;
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (hooks.preTranslate && hooks.preTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  {
    Lock lock(state().mutex);
    --me->modalDepth;
  }
  if (quit) PostQuitMessage(quitCode);
  return !quit;
}

bool IsInModalLoop() {
  QueuePtr me = currentQueue();
  Lock lock(state().mutex);
  return me->modalDepth > 0;
}

DWORD GetTickCountForWindows() { return static_cast<DWORD>(now()); }

DWORD CurrentThreadId() { return currentThreadId(); }

}  // namespace platform::user
