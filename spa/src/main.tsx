import './styles.css';
import { boot } from './frame/boot/boot';
import { registerConflictDraftStore } from './workspace/conflictDrafts';

registerConflictDraftStore();
void boot();
