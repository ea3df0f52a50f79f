// The page's entry: loads the engine, then mounts the application frame.
import { mount } from 'svelte';
import App from './shell/App.svelte';
import { loadEngine } from './engine/engine';

const target = document.getElementById('app');
if (!target) throw new Error('missing #app element');
const engine = await loadEngine();
mount(App, { target, props: { engineVersion: engine.engineVersion() } });
