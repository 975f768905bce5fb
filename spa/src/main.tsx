import './styles.css';
import { boot } from './frame/boot/boot';
import { showBootFailure } from './frame/boot/bootFailure';

boot().catch((error: unknown) => showBootFailure(error));
