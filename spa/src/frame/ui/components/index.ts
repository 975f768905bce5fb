export { BrandLogo } from './BrandLogo';
export { BrushDivider } from './BrushDivider';
export { Card } from './Card';
export { PaperBackdrop } from './PaperBackdrop';
export { SealStamp } from './SealStamp';
export { avatarInitial, UserAvatar } from './UserAvatar';
