import './styles.css';
import { boot } from './frame/boot/boot';
import { showBootFailure } from './frame/boot/bootFailure';
import { registerConflictDraftStore } from './workspace/conflictDrafts';

registerConflictDraftStore();
boot().catch((error: unknown) => showBootFailure(error));
