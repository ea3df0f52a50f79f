// The Avahi back end of discovery. One thread runs an AvahiSimplePoll,
// iterated every 200 ms so the stop flag is seen; callbacks only queue
// actions and send events, and the thread carries the actions out after
// each iteration, so every bound below holds however fast results arrive.
//
// Per service seen on an interface (its key: interface index, "|", full
// name) the thread opens a resolver for its host name and port, then one A
// and one AAAA record browser for that host; each address they report is
// sent once as a Found event. A removal closes the key's lookups and sends
// Lost. Keys are forgotten 10 minutes after they were added (and the browser
// restarted, so services still there are seen anew): a flood of fake
// announcements cannot blind the node for the whole run.
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/defs.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <thread>

#include "lan-transfer/discovery.h"
#include "lan-transfer/strict_json.h"

namespace lan_transfer {
namespace {

constexpr std::size_t kMaxKeys = 128;
constexpr std::size_t kMaxActions = 128;
// Counts a resolver as 1 and a lookup as 2: 128 keys with one lookup each take 256, which leaves 4
// for resolvers.
constexpr std::size_t kMaxReferences = 260;
constexpr std::size_t kMaxText = 1024;
constexpr int kPollMs = 200;
constexpr auto kStartup = std::chrono::seconds(3);
constexpr auto kKeyLifetime = std::chrono::minutes(10);

bool good_text(const char* text) {
  if (text == nullptr) return false;
  // strnlen never reads past kMaxText: a text of 1023 bytes passes, and one without an end in the
  // first 1024 is refused.
  const std::size_t n = strnlen(text, kMaxText);
  return n < kMaxText && strict_json::valid_utf8({text, n});
}

// "local" and "local." both become "local", so the name joined in on_browse has exactly one dot
// after each part.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Owns copies of its strings, because the action runs after the callback that was given the
// pointers has returned.
struct Resolve {
  AvahiIfIndex interface;
  std::string name, type, domain, key;
};
struct Lookup {
  AvahiIfIndex interface;
  std::uint16_t port;
  std::string host, full_name, key;
};
struct Forget {
  std::string key;
};
using Action = std::variant<Resolve, Lookup, Forget>;

struct Context;

// One open resolver, or the two record browsers of one lookup.
struct Owned {
  Context* context = nullptr;
  std::string key;
  // Tells which of the two kinds this is, and with it what the entry costs in objects().
  bool resolve = false;
  AvahiServiceResolver* resolver = nullptr;
  AvahiRecordBrowser* records[2] = {nullptr, nullptr};
  // The key without its interface prefix, as events report it.
  std::string full_name;
  std::uint16_t port = 0;
  std::set<std::string> sent;  // addresses already reported

  std::size_t objects() const { return resolve ? 1 : 2; }
  // Has to run before the entry is erased, since the open Avahi objects hold its address as
  // callback data.
  void close() {
    if (resolver) avahi_service_resolver_free(resolver);
    for (auto*& r : records) {
      if (r) avahi_record_browser_free(r);
      r = nullptr;
    }
    resolver = nullptr;
  }
};

struct KeyState {
  // The protocols the service is currently seen over; it counts as gone when the last one is
  // removed.
  std::set<AvahiProtocol> protocols;
  // Set when the key is added and not renewed by later sightings.
  std::chrono::steady_clock::time_point added;
};

struct Context {
  std::shared_ptr<EventChannel> events;
  AvahiClient* client = nullptr;
  AvahiServiceBrowser* browser = nullptr;
  std::deque<Action> actions;
  std::map<std::string, KeyState> keys;
  // A list, because Avahi keeps pointers to the entries: they must not move when others are added
  // or erased.
  std::list<Owned> owned;
  // Kept equal to the sum of objects() over `owned`; whoever adds or erases an entry has to adjust
  // it.
  std::size_t objects = 0;

  void queue(Action a) {
    // A Forget is queued even when the queue is full: without it a removed service would keep its
    // lookups open.
    if (!std::holds_alternative<Forget>(a) && actions.size() >= kMaxActions) return;
    actions.push_back(std::move(a));
  }
  void close_where(const std::function<bool(const Owned&)>& match) {
    for (auto it = owned.begin(); it != owned.end();) {
      if (match(*it)) {
        it->close();
        // Still correct after close(), as objects() depends only on `resolve`.
        objects -= it->objects();
        it = owned.erase(it);
      } else {
        ++it;
      }
    }
  }
  bool holds(const std::string& key, bool resolve) const {
    for (const auto& o : owned) {
      if (o.key == key && o.resolve == resolve) return true;
    }
    return false;
  }
};

void on_browse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
               const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* data) {
  auto& c = *static_cast<Context*>(data);
  // The browser's other events, such as the end of its first batch, describe no service.
  if ((event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) || !good_text(name) || !good_text(type) ||
      !good_text(domain)) {
    return;
  }
  const std::string full = std::string(name) + "." + trimmed(type) + "." + trimmed(domain) + ".";
  // For example "2|svc1._tessa-line._tcp.local."; the same service on another interface gets a key
  // and lookups of its own.
  const std::string key = std::to_string(interface) + "|" + full;
  auto it = c.keys.find(key);
  if (event == AVAHI_BROWSER_NEW) {
    if (it != c.keys.end()) {
      // The same service over the other IP protocol needs no second resolver.
      it->second.protocols.insert(protocol);
      return;
    }
    // Only new keys are refused at the limit. A later removal of a refused one finds no key below
    // and sends no Lost.
    if (c.keys.size() >= kMaxKeys) return;
    c.keys[key] = KeyState{{protocol}, std::chrono::steady_clock::now()};
    c.queue(Resolve{interface, name, type, domain, key});
    return;
  }
  if (it == c.keys.end()) return;
  it->second.protocols.erase(protocol);
  // Seen over IPv4 and IPv6, a service survives the removal of one and is lost with the second.
  if (!it->second.protocols.empty()) return;
  c.keys.erase(it);
  c.queue(Forget{key});
  c.events->send(Lost{full});
}

void on_resolved(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event, const char*,
                 const char*, const char*, const char* host, const AvahiAddress*, uint16_t port, AvahiStringList*,
                 AvahiLookupResultFlags, void* data) {
  auto& o = *static_cast<Owned*>(data);
  if (event != AVAHI_RESOLVER_FOUND || !good_text(host)) return;
  // The record browsers are opened by carry_out, which also frees this resolver; freeing it here
  // would happen inside its own callback.
  o.context->queue(Lookup{interface, port, host, o.full_name, o.key});
}

void on_record(AvahiRecordBrowser*, AvahiIfIndex interface, AvahiProtocol, AvahiBrowserEvent event, const char* name,
               uint16_t clazz, uint16_t type, const void* rdata, size_t size, AvahiLookupResultFlags, void* data) {
  auto& o = *static_cast<Owned*>(data);
  if (event != AVAHI_BROWSER_NEW || !good_text(name) || clazz != AVAHI_DNS_CLASS_IN || rdata == nullptr) return;
  std::optional<SocketAddress> address;
  const auto* bytes = static_cast<const std::uint8_t*>(rdata);
  // The size must match the type before 4 or 16 bytes are read from the record.
  if (type == AVAHI_DNS_TYPE_A && size == 4) {
    address = SocketAddress::from_bytes({bytes, 4}, o.port);
  } else if (type == AVAHI_DNS_TYPE_AAAA && size == 16) {
    // The record has no scope: the interface it was seen on is the one a
    // link-local address is reached through.
    address = SocketAddress::from_bytes({bytes, 16}, o.port, interface > 0 ? static_cast<std::uint32_t>(interface) : 0);
  }
  // insert reports false for an address already sent for this lookup, for instance when its record
  // comes back after a removal.
  if (!address || !o.sent.insert(address->text()).second) return;
  o.context->events->send(Found{o.full_name, {*address}});
}

// Runs the actions in the order they were queued, so a Forget closes what an earlier Resolve for
// the same key opened, and a Resolve after it starts afresh.
void carry_out(Context& c) {
  while (!c.actions.empty()) {
    Action action = std::move(c.actions.front());
    c.actions.pop_front();
    if (auto* r = std::get_if<Resolve>(&action)) {
      if (c.holds(r->key, true) || c.objects + 1 > kMaxReferences) continue;
      // The entry takes its final place in the list first, because the call below hands its
      // address to Avahi.
      Owned& o = c.owned.emplace_back();
      o.context = &c;
      o.key = r->key;
      o.resolve = true;
      // Cuts at the first "|". The interface number contains none, so one inside a service name is
      // kept.
      o.full_name = r->key.substr(r->key.find('|') + 1);
      o.resolver = avahi_service_resolver_new(c.client, r->interface, AVAHI_PROTO_UNSPEC, r->name.c_str(),
                                              r->type.c_str(), r->domain.c_str(), AVAHI_PROTO_UNSPEC,
                                              static_cast<AvahiLookupFlags>(0), on_resolved, &o);
      // The count has not been raised yet, so removing the entry is enough.
      if (o.resolver == nullptr) {
        c.owned.pop_back();
        continue;
      }
      c.objects += 1;
    } else if (auto* l = std::get_if<Lookup>(&action)) {
      const std::string key = l->key;
      // The resolver has done its work. Closing it before the limit check frees its place: with
      // 259 objects open, 258 remain and the two browsers just fit.
      c.close_where([&](const Owned& o) { return o.key == key && o.resolve; });
      // The service may have been removed while this action waited. A resolver that answers more
      // than once queues several Lookups, and holds() lets only the first open browsers.
      if (!c.keys.contains(key) || c.holds(key, false) || c.objects + 2 > kMaxReferences) continue;
      Owned& o = c.owned.emplace_back();
      o.context = &c;
      o.key = key;
      o.full_name = l->full_name;
      o.port = l->port;
      const std::uint16_t types[2] = {AVAHI_DNS_TYPE_A, AVAHI_DNS_TYPE_AAAA};
      for (int i = 0; i < 2; ++i) {
        o.records[i] =
            avahi_record_browser_new(c.client, l->interface, AVAHI_PROTO_UNSPEC, l->host.c_str(), AVAHI_DNS_CLASS_IN,
                                     types[i], static_cast<AvahiLookupFlags>(0), on_record, &o);
      }
      // One of the two may have opened; close() frees it before its callback data disappears.
      if (o.records[0] == nullptr || o.records[1] == nullptr) {
        o.close();
        c.owned.pop_back();
        continue;
      }
      c.objects += 2;
    } else {
      const std::string key = std::get<Forget>(action).key;
      c.close_where([&](const Owned& o) { return o.key == key; });
    }
  }
}

bool start_browser(Context& c) {
  if (c.browser) avahi_service_browser_free(c.browser);
  // Browses every interface and both IP protocols, which is why on_browse can be told of one
  // service several times.
  c.browser = avahi_service_browser_new(c.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType, kServiceDomain,
                                        static_cast<AvahiLookupFlags>(0), on_browse, &c);
  return c.browser != nullptr;
}

// Keys older than their lifetime are forgotten with their lookups; the
// browser starts again so that services still present are reported anew.
void forget_old_keys(Context& c) {
  const auto cutoff = std::chrono::steady_clock::now() - kKeyLifetime;
  bool forgot = false;
  for (auto it = c.keys.begin(); it != c.keys.end();) {
    if (it->second.added <= cutoff) {
      const std::string key = it->first;
      // No Lost is sent here: the service may well be present, and the new browser will then
      // report it.
      c.close_where([&](const Owned& o) { return o.key == key; });
      it = c.keys.erase(it);
      forgot = true;
    } else {
      ++it;
    }
  }
  // Keys that have not expired are reported again too; on_browse finds them and leaves their
  // lookups and age alone.
  if (forgot) start_browser(c);
}

struct StartReport {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<Status> status;
  void send(Status s) {
    std::lock_guard lock(mutex);
    // Only the first status counts; the waiting starter reads it under the same mutex.
    if (!status) status = std::move(s);
    ready.notify_all();
  }
};

void on_client(AvahiClient*, AvahiClientState, void*) {}
void on_group(AvahiEntryGroup*, AvahiEntryGroupState, void*) {}

// This machine's own addresses worth announcing: up, not loopback, local.
std::vector<std::pair<AvahiIfIndex, AvahiAddress>> own_addresses() {
  std::vector<std::pair<AvahiIfIndex, AvahiAddress>> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // getifaddrs also lists interfaces without an address, whose ifa_addr is null.
    if (i->ifa_addr == nullptr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    // An ifaddrs entry carries no length, so it follows from the family.
    auto address = SocketAddress::from(i->ifa_addr, family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    if (!address || !local_ip(*address)) continue;
    AvahiAddress a{};
    if (family == AF_INET) {
      a.proto = AVAHI_PROTO_INET;
      // Both sides hold the address in network byte order, so the bytes are copied unchanged.
      std::memcpy(&a.data.ipv4, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
    } else {
      a.proto = AVAHI_PROTO_INET6;
      std::memcpy(&a.data.ipv6, &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, 16);
    }
    out.emplace_back(static_cast<AvahiIfIndex>(if_nametoindex(i->ifa_name)), a);
  }
  freeifaddrs(list);
  return out;
}

// The body of the discovery thread, which alone touches the Avahi objects. It is detached, so what
// it shares with the starter is held by shared pointers and stays valid if the starter has given
// up.
void run(std::uint16_t port, std::string instance, std::shared_ptr<std::atomic<bool>> stop,
         std::shared_ptr<EventChannel> events, std::shared_ptr<StartReport> report) {
  Context c;
  c.events = std::move(events);
  AvahiSimplePoll* poll = avahi_simple_poll_new();
  auto finish = [&] {
    // The resolvers and record browsers go first: freeing the client would free them as well and
    // leave the entries with dangling pointers.
    c.close_where([](const Owned&) { return true; });
    if (c.client) avahi_client_free(c.client);  // frees the entry group and the browser
    if (poll) avahi_simple_poll_free(poll);
  };
  auto refuse = [&](const char* why) {
    report->send(fail(codes::network, why));
    finish();
  };
  if (poll == nullptr) return refuse("no poll loop for service discovery");
  int error = 0;
  c.client =
      avahi_client_new(avahi_simple_poll_get(poll), static_cast<AvahiClientFlags>(0), on_client, nullptr, &error);
  if (c.client == nullptr) return refuse("no avahi-daemon answers");
  // The daemon may still be settling its own host name.
  const auto give_up = std::chrono::steady_clock::now() + kStartup - std::chrono::milliseconds(500);
  // The state changes only while the poll loop is iterated. The limit is 3 s less 500 ms, so after
  // 2.5 s a refusal can still reach the starter within its own 3 s wait.
  while (avahi_client_get_state(c.client) == AVAHI_CLIENT_S_REGISTERING && std::chrono::steady_clock::now() < give_up &&
         !stop->load()) {
    avahi_simple_poll_iterate(poll, 50);
  }
  // Covers a daemon still registering when the time is up, a host name collision and a lost
  // connection alike.
  if (avahi_client_get_state(c.client) != AVAHI_CLIENT_S_RUNNING) return refuse("avahi-daemon is not running");
  const std::string host = instance + ".local";
  AvahiEntryGroup* group = avahi_entry_group_new(c.client, on_group, nullptr);
  if (group == nullptr) return refuse("no entry group");
  for (const auto& [interface, address] : own_addresses()) {
    // A failed record leaves the service without that address; others may still work.
    avahi_entry_group_add_address(group, interface, AVAHI_PROTO_UNSPEC, AVAHI_PUBLISH_NO_REVERSE, host.c_str(),
                                  &address);
  }
  // Nothing is announced before the commit, so addresses and service appear together. The service
  // names the host whose addresses were added above; the null ends an empty list of TXT strings.
  if (avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
                                    instance.c_str(), kServiceType, kServiceDomain, host.c_str(), port,
                                    static_cast<const char*>(nullptr)) != AVAHI_OK ||
      avahi_entry_group_commit(group) != AVAHI_OK || !start_browser(c)) {
    return refuse("the service cannot be registered or browsed");
  }
  report->send(Ok{});
  while (!stop->load()) {
    // A failed iteration returns at once, so the sleep keeps the loop from spinning while it waits
    // for the stop flag.
    if (avahi_simple_poll_iterate(poll, kPollMs) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    carry_out(c);
    forget_old_keys(c);
  }
  finish();
}

class AvahiDiscovery : public Discovery {
 public:
  explicit AvahiDiscovery(std::shared_ptr<std::atomic<bool>> stop) : stop_(std::move(stop)) {}
  // Sets the flag without waiting: the thread sees it after its current iteration and then frees
  // the client, which withdraws the service.
  ~AvahiDiscovery() override { stop_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace

Result<std::unique_ptr<Discovery>> start_avahi_discovery(std::uint16_t port, const std::string& instance) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto discovery = std::make_unique<AvahiDiscovery>(stop);
  auto report = std::make_shared<StartReport>();
  try {
    // The thread gets the channel and the flag, not the Discovery itself, so dropping that object
    // is what ends the thread.
    std::thread(run, port, instance, stop, discovery->events, report).detach();
  } catch (...) {
    return fail(codes::unavailable, "the discovery thread cannot start");
  }
  std::unique_lock lock(report->mutex);
  // The predicate also covers a report that arrived before this wait began.
  if (!report->ready.wait_for(lock, kStartup, [&] { return report->status.has_value(); })) {
    // The thread ends by itself once it sees the stop flag the drop sets.
    return fail(codes::network, "service discovery did not start within 3 s");
  }
  // The thread has already cleaned up after a refusal, so only the error is passed on.
  if (!*report->status) return report->status->error();
  return std::unique_ptr<Discovery>(std::move(discovery));
}

}  // namespace lan_transfer
