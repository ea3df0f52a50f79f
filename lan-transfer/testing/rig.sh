#!/usr/bin/env bash
# The discovery tests' network: two network namespaces joined by a veth
# pair (fd00:77::1/64 and fd00:77::2/64), each running its own system
# D-Bus and avahi-daemon inside a private mount and host-name namespace, so
# no daemon ever runs in the machine's own namespace. Needs root.
#
#   rig.sh up ID                        make the namespaces lan-ID-a and lan-ID-b
#   rig.sh run ID a|b [--no-avahi] -- COMMAND...
#                                       run COMMAND there beside fresh daemons;
#                                       the daemons stop when it ends
#   rig.sh down ID                      end what runs there, remove both
set -euo pipefail

action=$1
id=$2
ns() { echo "lan-$id-$1"; }

case "$action" in
up)
  for side in a b; do ip netns add "$(ns $side)"; done
  for side in a b; do
    ip netns exec "$(ns $side)" sysctl -qw net.ipv6.conf.default.accept_dad=0 net.ipv6.conf.all.accept_dad=0
    ip -n "$(ns $side)" link set lo up
  done
  ip -n "$(ns a)" link add veth-a type veth peer name veth-b netns "$(ns b)"
  ip -n "$(ns a)" addr add fd00:77::1/64 dev veth-a nodad
  ip -n "$(ns b)" addr add fd00:77::2/64 dev veth-b nodad
  ip -n "$(ns a)" link set veth-a up
  ip -n "$(ns b)" link set veth-b up
  ;;
run)
  side=$3
  shift 3
  avahi=yes
  if [[ ${1:-} == --no-avahi ]]; then avahi=no; shift; fi
  [[ ${1:-} == -- ]] && shift
  exec ip netns exec "$(ns "$side")" unshare --mount --uts --propagation private bash -c '
    set -e
    mkdir -p /run/dbus /run/avahi-daemon
    mount -t tmpfs tmpfs /run/dbus
    mount -t tmpfs tmpfs /run/avahi-daemon
    hostname "rig-'"$id"'-'"$side"'"
    # Both daemons run as jobs of this shell, which stops and reaps them.
    dbus-daemon --system --nofork --nopidfile &
    dbus=$!
    for i in $(seq 50); do
      [[ -S /run/dbus/system_bus_socket ]] && break
      sleep 0.1
    done
    if [[ '"$avahi"' == yes ]]; then
      avahi-daemon --no-chroot --no-rlimits >/dev/null 2>&1 &
      avahi=$!
      # The daemon settles its host name before it serves requests.
      for i in $(seq 50); do
        avahi-resolve-host-name -n "$(hostname).local" >/dev/null 2>&1 && break
        sleep 0.1
      done
    fi
    status=0
    "$@" || status=$?
    [[ -n ${avahi:-} ]] && kill "$avahi" 2>/dev/null && wait "$avahi" 2>/dev/null || true
    kill "$dbus" 2>/dev/null && wait "$dbus" 2>/dev/null || true
    exit $status
  ' rig "$@"
  ;;
down)
  for side in a b; do
    name=$(ns $side)
    ip netns list | grep -qw "$name" || continue
    for pid in $(ip netns pids "$name"); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns del "$name"
  done
  ;;
esac
