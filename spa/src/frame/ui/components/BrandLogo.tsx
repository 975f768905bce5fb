export function BrandLogo({ className = 'h-5 w-5', variant = 'auto' }: { className?: string; variant?: 'auto' | 'reversed' }) {
  if (variant === 'reversed') return <img src="/logo-dark.png" alt="" aria-hidden="true" className={className} />;
  return (
    <>
      <img src="/logo.png" alt="" aria-hidden="true" className={`${className} dark:hidden`} />
      <img src="/logo-dark.png" alt="" aria-hidden="true" className={`${className} hidden dark:inline-block`} />
    </>
  );
}
