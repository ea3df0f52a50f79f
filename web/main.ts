// The page's entry: the shared style sheet and the start-up.
import './shell/theme.css';
import { startPage } from './shell/bootstrap';

const root = document.getElementById('root');
if (!root) throw new Error('missing #root element');
startPage(root);
