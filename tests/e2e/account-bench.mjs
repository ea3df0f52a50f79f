// Benchmark: the page bringing a kept sign-in back at start (the record read
// from the keyring, the session refreshed, the device key bound anew, the
// record written back), on a gnome-keyring of its own and the account double
// in their own network. Signs in once, then starts the application again
// several times and prints the median of the page's measure (target: 250 ms).
// Outside the double's network it runs itself under offline.sh; without root
// it says it was skipped.
//   node tests/e2e/account-bench.mjs [starts]
import { doubleUrl, runOffline, startAccountApp } from './account-session.mjs';
import { isolatedEnvironment, startSecretService, until } from './harness.mjs';

const starts = Number(process.argv[2] ?? 5);
const TARGET_MS = 250;

if (!doubleUrl) {
  const run = runOffline(import.meta.url, { args: [String(starts)] });
  process.stdout.write(run.stdout);
  if (run.status === 77) console.log('account restore at start: SKIPPED, its own network needs root');
  else if (run.status !== 0) {
    process.stderr.write(run.stderr);
    process.exit(1);
  }
} else {
  const isolated = isolatedEnvironment();
  const keyring = await startSecretService(isolated);
  try {
    let app = await startAccountApp(isolated.env, true);
    await app.openAccount();
    await app.signIn('bench.user@example.test');
    await app.session.close();
    const times = [];
    for (let i = 0; i < starts; i++) {
      app = await startAccountApp(isolated.env);
      try {
        // The name the account store measures its restore under.
        const measured = () => app.page(() => performance.getEntriesByName('tessaline:account-restore')[0]?.duration ?? null);
        times.push(await until('the restore at start', measured, 30000));
      } finally {
        await app.session.close();
      }
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    const all = times.map((t) => t.toFixed(0)).join(', ');
    console.log(`account restore at start (page, gnome-keyring, double): median ${median.toFixed(1)} ms of ${starts} starts [${all}], target ${TARGET_MS} ms`);
  } finally {
    keyring.kill();
    isolated.remove();
  }
}
