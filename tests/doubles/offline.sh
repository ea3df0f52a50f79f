#!/usr/bin/env bash
# Runs a command in a network of its own where the maker's server is the
# account double: a new network and mount namespace with only the loopback
# interface, the double listening on 127.0.0.1:443, the host names of the
# build's account service and update host pointed at it in /etc/hosts, and
# the double's test CA added to the system's certificate bundle, both
# bind-mounted for this namespace only. The program under test reaches the
# double exactly as it would reach the real server.
#   tests/doubles/offline.sh COMMAND...
# The command sees ACCOUNT_DOUBLE_URL (https://<service host>) for the test
# hooks. Needs root (namespaces and mounts); else it says so and exits 77.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null; then
  echo "SKIPPED offline: a network namespace of its own needs root and unshare"
  exit 77
fi
# The host names the build talks to: the account service base's and the update host's.
base=${TESSALINE_ACCOUNT_SERVICE_BASE:-$(head -n1 "$root/app/config/account-service-base.txt")}
update=$(sed -n 's/^VITE_UPDATE_HOST=//p' "$root/build/account/.env" 2>/dev/null || true)
hosts=$(printf '%s\n%s\n' "$base" "$update" | sed -E 's#^https://([^/:]+).*#\1#' | grep -v '^$' | sort -u | paste -sd, -)

export OFFLINE_ROOT=$root OFFLINE_HOSTS=$hosts
exec unshare --net --mount bash -c '
  set -euo pipefail
  ip link set lo up
  mount --make-rprivate /
  scratch=$(mktemp -d)
  node "$OFFLINE_ROOT/tests/doubles/account-double.mjs" --hosts "$OFFLINE_HOSTS" --port 443 \
    --keys "$OFFLINE_ROOT/build/account" >"$scratch/ready" &
  double=$!
  trap "kill $double 2>/dev/null; wait $double 2>/dev/null; rm -rf $scratch" EXIT
  for _ in $(seq 1 200); do [[ -s $scratch/ready ]] && break; sleep 0.05; done
  ca=$(sed -E "s/.*\"caFile\":\"([^\"]+)\".*/\1/" "$scratch/ready")
  [[ -f $ca ]] || { echo "offline: the account double did not start" >&2; exit 1; }
  cp /etc/hosts "$scratch/hosts"
  for host in ${OFFLINE_HOSTS//,/ }; do echo "127.0.0.1 $host" >>"$scratch/hosts"; done
  mount --bind "$scratch/hosts" /etc/hosts
  bundle=/etc/ssl/certs/ca-certificates.crt
  cat "$bundle" "$ca" >"$scratch/bundle.crt"
  mount --bind "$scratch/bundle.crt" "$bundle"
  export ACCOUNT_DOUBLE_URL="https://${OFFLINE_HOSTS%%,*}"
  "$@"
' offline "$@"
