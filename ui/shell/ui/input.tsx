// Text field building blocks, 32 px high: the plain field and the search field.
import type { ComponentProps, ReactNode } from 'react';
import { SearchIcon } from 'lucide-react';
import { cn } from './cn';

export function Input({ className, type, ...props }: ComponentProps<'input'>) {
  return (
    <input
      type={type}
      data-slot="input"
      className={cn(
        'h-8 w-full min-w-0 rounded-md border border-input bg-card px-2.5 py-1 text-sm shadow-xs transition-[color,box-shadow] outline-none',
        'placeholder:text-muted-foreground selection:bg-primary selection:text-primary-foreground',
        'file:inline-flex file:h-6 file:border-0 file:bg-transparent file:text-sm file:font-medium',
        'focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50',
        'aria-invalid:border-destructive aria-invalid:ring-destructive/20',
        'disabled:pointer-events-none disabled:cursor-not-allowed disabled:opacity-50',
        className,
      )}
      {...props}
    />
  );
}

/**
 * A text field with a magnifier at its start; `wrapperClassName` sizes the pair, and `children` (a suggestion
 * list) are placed after the field inside the same positioned wrapper.
 */
export function SearchInput({
  wrapperClassName,
  className,
  children,
  ...props
}: Omit<ComponentProps<'input'>, 'children'> & { wrapperClassName?: string; children?: ReactNode }) {
  return (
    <div className={cn('relative', wrapperClassName)}>
      <SearchIcon
        aria-hidden
        className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground"
      />
      <Input className={cn('pl-8', className)} {...props} />
      {children}
    </div>
  );
}
